// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace platform {
class Dialogs;
class RichEdit;
} // namespace platform

namespace editing {

// Find and Replace: a modeless dialog, a tool window kept above the main window
// (though not above the modal windows opened from it), that keeps its fields
// between uses. It remembers no hit of its own: the hit is the active
// editor's selection, and every button looks the active editor up anew, so the
// buttons follow the user from tab to tab.
class TfrmReplace : public QDialog
{
    Q_OBJECT
public:
    TfrmReplace(platform::Dialogs& dialogs, std::function<platform::RichEdit*()> activeEditor,
                QWidget* mainWindow);

    // The menu command: centred on the main window, shown, brought to the front.
    // A window already shown keeps its fields and button states.
    void showFromCommand();

public Q_SLOTS:
    void btnFindClick();
    void btnFindNextClick();
    void btnReplaceClick();
    void btnReplaceAllClick();
    void btnCloseClick();
    void FormShow();
    // The two boxes' key handlers. They keep the names the form has always had,
    // but run when a key is released, not pressed: the key's own effect on the
    // box (a typed letter) must already be there when they look at it.
    void FindKeyDown(int key, Qt::KeyboardModifiers shift);
    void ReplaceKeyDown(int key, Qt::KeyboardModifiers shift);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setFollowUpsEnabled(bool enabled);
    // Searches the active editor from start to the end; selects and returns
    // true on a hit, after bringing the editor to the front.
    bool findFrom(platform::RichEdit* editor, qsizetype start);

    platform::Dialogs& m_dialogs;
    std::function<platform::RichEdit*()> m_activeEditor;
    QWidget* m_mainWindow;

    QLineEdit* Find;
    QLineEdit* Replace;
    QCheckBox* checkMatchCase;
    QCheckBox* checkWholeWord;
    // The radio group: the box, and its items by index.
    QGroupBox* Origin;
    QButtonGroup* m_originItems;
    QPushButton* btnFind;
    QPushButton* btnFindNext;
    QPushButton* btnReplace;
    QPushButton* btnReplaceAll;
    QPushButton* btnClose;
};

} // namespace editing
