#include "editing/ViewOptions.h"

#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/RichEdit.h"
#include "platform/Shape.h"

#include <QAction>
#include <QWidget>

namespace editing {

namespace {

platform::ColorValue storedOrShown(platform::ColorValue stored, const QColor& shown)
{
    return platform::fromQColor(shown) == platform::fromQColor(platform::toQColor(stored))
               ? stored
               : platform::fromQColor(shown);
}

} // namespace

ViewOptions::ViewOptions(documents::Workspace& workspace, platform::Dialogs& dialogs,
                         const Controls& controls, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_dialogs(dialogs), m_controls(controls),
      m_backgroundDialogColor(platform::toQColor(platform::WindowBackgroundColor))
{
}

void ViewOptions::setInitial(const QFont& font, platform::ColorValue textColor,
                             platform::ColorValue background, bool wordWrap, bool toolbarShown)
{
    m_font = font;
    m_fontColor = textColor;
    m_background = background;
    m_controls.fontSwatch->setBrushColor(platform::toQColor(textColor));
    m_controls.backgroundSwatch->setBrushColor(platform::toQColor(background));
    m_controls.wordWrapCheck->setChecked(wordWrap);
    m_controls.toolbarCheck->setChecked(toolbarShown);
    m_controls.toolbar->setVisible(toolbarShown);
}

documents::EditorDefaults ViewOptions::editorDefaults(QMenu* popupMenu) const
{
    return documents::EditorDefaults{m_font, platform::toQColor(m_fontColor),
                                     m_controls.wordWrapCheck->isChecked(),
                                     m_controls.backgroundSwatch->brushColor(), popupMenu};
}

platform::ColorValue ViewOptions::textColorValue(const QColor& shown) const
{
    return storedOrShown(m_fontColor, shown);
}

platform::ColorValue ViewOptions::backgroundValue(const QColor& shown) const
{
    return storedOrShown(m_background, shown);
}

void ViewOptions::optionsWordWrapClick()
{
    const QList<platform::RichEdit*>& editors = m_workspace.Editors();
    for (platform::RichEdit* editor : editors)
        editor->setWordWrap(!editor->wordWrap());
    if (!editors.isEmpty())
        m_controls.wordWrapCheck->setChecked(editors.constLast()->wordWrap());
}

void ViewOptions::optionsFontChangeClick()
{
    // The font change keeps the active editor's text colour.
    if (platform::RichEdit* active = m_workspace.activeEditor())
        m_fontColor = storedOrShown(m_fontColor, active->textColor());
    const std::optional<QFont> font = m_dialogs.fontDialog(m_controls.mainWindow, m_font);
    if (!font)
        return;
    platform::BusyCursor busy;
    m_font = *font;
    const QColor color = platform::toQColor(m_fontColor);
    for (platform::RichEdit* editor : m_workspace.Editors()) {
        editor->setEditorFont(m_font);
        editor->setTextColor(color);
    }
}

void ViewOptions::colorsFontClick()
{
    const std::optional<QColor> color =
        m_dialogs.colorDialog(m_controls.mainWindow, m_fontDialogColor);
    if (!color)
        return;
    m_fontDialogColor = *color;
    platform::BusyCursor busy;
    for (platform::RichEdit* editor : m_workspace.Editors())
        editor->setTextColor(*color);
    m_controls.fontSwatch->setBrushColor(*color);
    m_fontColor = platform::fromQColor(*color);
}

void ViewOptions::colorsBackgroundClick()
{
    const std::optional<QColor> color =
        m_dialogs.colorDialog(m_controls.mainWindow, m_backgroundDialogColor);
    if (!color)
        return;
    m_backgroundDialogColor = *color;
    for (platform::RichEdit* editor : m_workspace.Editors())
        editor->setBackgroundColor(*color);
    m_controls.backgroundSwatch->setBrushColor(*color);
    m_background = platform::fromQColor(*color);
}

void ViewOptions::viewToolbarClick()
{
    const bool shown = !m_controls.toolbarCheck->isChecked();
    m_controls.toolbarCheck->setChecked(shown);
    m_controls.toolbar->setVisible(shown);
}

} // namespace editing
