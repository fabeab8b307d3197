#pragma once

#include "documents/Workspace.h"
#include "platform/Colors.h"

#include <QFont>
#include <QObject>

class QAction;
class QWidget;

namespace platform {
class Dialogs;
class Shape;
} // namespace platform

namespace editing {

// The one appearance all documents share: word wrap, the document font, the text
// and background colours; and whether the toolbar shows. New editors copy it.
class ViewOptions : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        QWidget* mainWindow = nullptr;
        QWidget* toolbar = nullptr;
        QAction* wordWrapCheck = nullptr;
        QAction* toolbarCheck = nullptr;
        platform::Shape* fontSwatch = nullptr;
        platform::Shape* backgroundSwatch = nullptr;
    };

    ViewOptions(documents::Workspace& workspace, platform::Dialogs& dialogs,
                const Controls& controls, QObject* parent = nullptr);

    // The appearance read at start-up; colours as the settings file stores them.
    void setInitial(const QFont& font, platform::ColorValue textColor,
                    platform::ColorValue background, bool wordWrap, bool toolbarShown);

    // What a new editor copies: the font dialog's font and colour, the Word Wrap
    // check and the background swatch.
    documents::EditorDefaults editorDefaults(QMenu* popupMenu) const;

    // The value to store for a colour an editor shows: the stored value while the
    // colour is still that one (a desktop palette colour stays one), else the colour.
    platform::ColorValue textColorValue(const QColor& shown) const;
    platform::ColorValue backgroundValue(const QColor& shown) const;

    void optionsWordWrapClick();
    void optionsFontChangeClick();
    void colorsFontClick();
    void colorsBackgroundClick();
    void viewToolbarClick();

private:
    documents::Workspace& m_workspace;
    platform::Dialogs& m_dialogs;
    Controls m_controls;

    QFont m_font;                         // the font dialog's font
    platform::ColorValue m_fontColor = 0; // ...and its colour
    platform::ColorValue m_background = platform::WindowBackgroundColor;
    // Each colour dialog opens on the colour last chosen in it during this run.
    QColor m_fontDialogColor = Qt::black;
    QColor m_backgroundDialogColor;
};

} // namespace editing
