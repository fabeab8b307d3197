// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/Workspace.h"
#include "platform/Colors.h"

#include <QFont>
#include <QObject>

class QWidget;

namespace platform {
class Dialogs;
}

namespace settings {
class SettingsFile;
}

namespace editing {

// The one appearance all documents share: word wrap, the document font, the text
// and background colours; and whether the toolbar shows. New editors copy it.
// It keeps the state of the Word Wrap and Toolbar checks and of the two colour
// swatches, and tells the window when one changes, so it needs none of them.
class ViewOptions : public QObject
{
    Q_OBJECT
public:
    // dialogParent: what the font and colour dialogs open over.
    ViewOptions(documents::Workspace& workspace, platform::Dialogs& dialogs, QWidget* dialogParent,
                QObject* parent = nullptr);

    // The appearance stored at the last Exit; it shapes the first editor.
    void loadSettings(const settings::SettingsFile& settings);
    // What Exit stores, from the first tab's editor whatever tab is active. A
    // colour still equal to the stored one is written as stored, so a desktop
    // palette colour stays one.
    void saveColors(settings::SettingsFile& settings) const;
    void saveFont(settings::SettingsFile& settings) const;
    void saveWordWrapAndToolbar(settings::SettingsFile& settings) const;

    // What a new editor copies: the font dialog's font and colour, the Word Wrap
    // check and the background swatch.
    documents::EditorDefaults editorDefaults(QMenu* popupMenu) const;

    // The value to store for a colour an editor shows: the stored value while the
    // colour is still that one (a desktop palette colour stays one), else the colour.
    platform::ColorValue textColorValue(const QColor& shown) const;
    platform::ColorValue backgroundValue(const QColor& shown) const;

    bool wordWrapChecked() const { return m_wordWrapChecked; }
    bool toolbarShown() const { return m_toolbarShown; }

    void optionsWordWrapClick();
    void optionsFontChangeClick();
    void colorsFontClick();
    void colorsBackgroundClick();
    void viewToolbarClick();

Q_SIGNALS:
    void wordWrapCheckChanged(bool checked);
    void toolbarShownChanged(bool shown);
    void fontSwatchChanged(const QColor& color);
    void backgroundSwatchChanged(const QColor& color);

private:
    void setWordWrapCheck(bool checked);
    void setToolbarShown(bool shown);
    void setFontSwatch(const QColor& color);
    void setBackgroundSwatch(const QColor& color);

    documents::Workspace& m_workspace;
    platform::Dialogs& m_dialogs;
    QWidget* m_dialogParent;

    QFont m_font;                         // the font dialog's font
    platform::ColorValue m_fontColor = 0; // ...and its colour
    platform::ColorValue m_background = platform::WindowBackgroundColor;
    bool m_wordWrapChecked = true;
    bool m_toolbarShown = true;
    QColor m_backgroundSwatch;
    // Each colour dialog opens on the colour last chosen in it during this run.
    QColor m_fontDialogColor = Qt::black;
    QColor m_backgroundDialogColor;
};

} // namespace editing
