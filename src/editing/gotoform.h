// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace platform {
class Dialogs;
class RichEdit;
} // namespace platform

namespace editing {

// Go To Line: moves the caret of the active editor to the start of a display
// line. Created once at start-up, kept hidden between uses; the only state it
// keeps is the text of its box.
class TfrmGoto : public QDialog
{
    Q_OBJECT
public:
    TfrmGoto(platform::Dialogs& dialogs, std::function<platform::RichEdit*()> activeEditor,
             QWidget* mainWindow);

    // Centred on the main window and modal; returns when the dialog closes.
    void showFromCommand();

public Q_SLOTS:
    void btnGoClick();
    void btnCancelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    platform::Dialogs& m_dialogs;
    std::function<platform::RichEdit*()> m_activeEditor;
    QWidget* m_mainWindow;
    QLineEdit* editLine;
    QPushButton* btnGo;
    QPushButton* btnCancel;
};

} // namespace editing
