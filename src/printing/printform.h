// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QWidget>

class QListWidget;
class QPushButton;

namespace documents {
class Workspace;
}

namespace platform {
class Dialogs;
class Shape;
} // namespace platform

namespace printing {
class PrintTarget;
}

namespace printing {

// The Print window: prints the active document or its selection in the
// document's font, in a text colour of the user's choosing, on white paper.
// Created once at start-up and hidden between uses; every button looks the
// active document up anew, so the window follows the user from tab to tab.
class TfrmPrint : public QWidget
{
    Q_OBJECT
public:
    TfrmPrint(documents::Workspace& workspace, platform::Dialogs& dialogs,
              printing::PrintTarget& printTarget, QWidget* mainWindow);

    // The menu command and the toolbar button: centred on the main window,
    // shown, brought to the front. Opening runs FormShow; a window already shown
    // keeps its choices.
    void showFromCommand();

    // The print text colour.
    QColor printColor() const { return m_printColor; }

public Q_SLOTS:
    void FormShow();
    void shapeColorMouseDown(Qt::MouseButton button);
    void btnPrintClick();
    void btnSetupClick();
    void btnCancelClick();

private:
    void setPrintColor(const QColor& color);
    // The job's title: the document's file name, or its tab caption while untitled.
    QString jobTitle() const;

    documents::Workspace& m_workspace;
    platform::Dialogs& m_dialogs;
    printing::PrintTarget& m_printTarget;
    QWidget* m_mainWindow;
    QColor m_printColor = Qt::black;
    // A job is being printed (the event loop runs between its pages).
    bool m_printing = false;

    platform::Shape* shapeColor;
    platform::Shape* Shape1;
    QListWidget* boxPrintRange;
    QPushButton* btnPrint;
    QPushButton* btnSetup;
    QPushButton* btnCancel;
};

} // namespace printing
