// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/ViewOptions.h"

#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/RichEdit.h"
#include "settings/Settings.h"

#include <algorithm>

namespace editing {

namespace {

constexpr int MaxFontSize = 400;

// The stored value is turned into a QColor and back before comparing, so a stored value whose raw
// form differs from a plain colour still matches when it draws the same colour. It is then kept as
// stored; any other shown colour is returned in plain form.
platform::ColorValue storedOrShown(platform::ColorValue stored, const QColor& shown)
{
    return platform::fromQColor(shown) == platform::fromQColor(platform::toQColor(stored))
               ? stored
               : platform::fromQColor(shown);
}

} // namespace

// Both the background swatch and the background dialog start at the same default as m_background,
// so all three agree before any settings are loaded.
ViewOptions::ViewOptions(documents::Workspace& workspace, platform::Dialogs& dialogs,
                         QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_dialogs(dialogs), m_dialogParent(dialogParent),
      m_backgroundSwatch(platform::toQColor(platform::WindowBackgroundColor)),
      m_backgroundDialogColor(platform::toQColor(platform::WindowBackgroundColor))
{
}

// The loaded values only fill in state and emit the swatch and check signals; no existing editor
// is changed here. New editors pick them up through editorDefaults.
void ViewOptions::loadSettings(const settings::SettingsFile& stored)
{
    m_font = QFont(stored.read(settings::FontName));
    // A size no font can be drawn at comes from a damaged file.
    m_font.setPointSize(std::clamp(stored.read(settings::FontSize), 1, MaxFontSize));
    m_font.setBold(stored.read(settings::FontBold) != 0);
    m_font.setItalic(stored.read(settings::FontItalic) != 0);
    m_fontColor = stored.read(settings::FontColor);
    m_background = stored.read(settings::BackgroundColor);
    setFontSwatch(platform::toQColor(m_fontColor));
    setBackgroundSwatch(platform::toQColor(m_background));
    setWordWrapCheck(stored.read(settings::WordWrap));
    setToolbarShown(stored.read(settings::ToolbarShown));
}

void ViewOptions::saveColors(settings::SettingsFile& stored) const
{
    // Reads from the first editor, so at least one tab must exist when this runs.
    const platform::RichEdit* first = m_workspace.editors().constFirst();
    stored.write(settings::FontColor, textColorValue(first->textColor()));
    stored.write(settings::BackgroundColor, backgroundValue(first->backgroundColor()));
}

void ViewOptions::saveFont(settings::SettingsFile& stored) const
{
    const QFont font = m_workspace.editors().constFirst()->editorFont();
    stored.write(settings::FontName, font.family());
    stored.write(settings::FontSize, font.pointSize());
    stored.write(settings::FontBold, font.bold() ? 1 : 0);
    stored.write(settings::FontItalic, font.italic() ? 1 : 0);
}

void ViewOptions::saveWordWrapAndToolbar(settings::SettingsFile& stored) const
{
    stored.write(settings::WordWrap, m_workspace.editors().constFirst()->wordWrap());
    stored.write(settings::ToolbarShown, m_toolbarShown);
}

// The background comes from the swatch rather than from m_background, and concealed keeps its
// default of false.
documents::EditorDefaults ViewOptions::editorDefaults(QMenu* popupMenu) const
{
    documents::EditorDefaults defaults;
    defaults.font = m_font;
    defaults.textColor = platform::toQColor(m_fontColor);
    defaults.wordWrap = m_wordWrapChecked;
    defaults.background = m_backgroundSwatch;
    defaults.popupMenu = popupMenu;
    return defaults;
}

// State and signal change together, so the window's Word Wrap check always mirrors
// m_wordWrapChecked.
void ViewOptions::setWordWrapCheck(bool checked)
{
    m_wordWrapChecked = checked;
    Q_EMIT wordWrapCheckChanged(checked);
}

void ViewOptions::setToolbarShown(bool shown)
{
    m_toolbarShown = shown;
    Q_EMIT toolbarShownChanged(shown);
}

void ViewOptions::setFontSwatch(const QColor& color)
{
    Q_EMIT fontSwatchChanged(color);
}

void ViewOptions::setBackgroundSwatch(const QColor& color)
{
    m_backgroundSwatch = color;
    Q_EMIT backgroundSwatchChanged(color);
}

platform::ColorValue ViewOptions::textColorValue(const QColor& shown) const
{
    return storedOrShown(m_fontColor, shown);
}

platform::ColorValue ViewOptions::backgroundValue(const QColor& shown) const
{
    return storedOrShown(m_background, shown);
}

// Each editor flips its own setting rather than all taking one value. The check then shows the
// last editor's state, and it is left alone when there are no editors.
void ViewOptions::optionsWordWrapClick()
{
    const QList<platform::RichEdit*>& editors = m_workspace.editors();
    for (platform::RichEdit* editor : editors)
        editor->setWordWrap(!editor->wordWrap());
    if (!editors.isEmpty())
        setWordWrapCheck(editors.constLast()->wordWrap());
}

// m_fontColor takes the active editor's colour even when the dialog is cancelled. On OK, every
// editor gets both the new font and that colour.
void ViewOptions::optionsFontChangeClick()
{
    // The font change keeps the active editor's text colour.
    if (platform::RichEdit* active = m_workspace.activeEditor())
        m_fontColor = storedOrShown(m_fontColor, active->textColor());
    const std::optional<QFont> font = m_dialogs.fontDialog(m_dialogParent, m_font);
    if (!font)
        return;
    // The busy cursor lasts until the function returns, so it covers the loop over all editors.
    platform::BusyCursor busy;
    m_font = *font;
    const QColor color = platform::toQColor(m_fontColor);
    for (platform::RichEdit* editor : m_workspace.editors()) {
        editor->setEditorFont(m_font);
        editor->setTextColor(color);
    }
}

// A cancelled dialog changes nothing. On OK, the chosen colour becomes the dialog's next starting
// colour, every editor's text colour, the swatch, and the value that is stored.
void ViewOptions::colorsFontClick()
{
    const std::optional<QColor> color = m_dialogs.colorDialog(m_dialogParent, m_fontDialogColor);
    if (!color)
        return;
    m_fontDialogColor = *color;
    platform::BusyCursor busy;
    for (platform::RichEdit* editor : m_workspace.editors())
        editor->setTextColor(*color);
    setFontSwatch(*color);
    m_fontColor = platform::fromQColor(*color);
}

// Follows the same order as the text colour: the dialog memory, then every editor, then the swatch
// signal, then the value stored at Exit.
void ViewOptions::colorsBackgroundClick()
{
    const std::optional<QColor> color =
        m_dialogs.colorDialog(m_dialogParent, m_backgroundDialogColor);
    if (!color)
        return;
    m_backgroundDialogColor = *color;
    for (platform::RichEdit* editor : m_workspace.editors())
        editor->setBackgroundColor(*color);
    setBackgroundSwatch(*color);
    m_background = platform::fromQColor(*color);
}

void ViewOptions::viewToolbarClick()
{
    setToolbarShown(!m_toolbarShown);
}

} // namespace editing
