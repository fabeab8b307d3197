// SPDX-License-Identifier: GPL-3.0-or-later
#include "info/InfoWindow.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace info {

// Puts content in a vertical layout, so the dialog becomes its parent and owner. The OK button
// below it closes the dialog through accept(), so exec() returns QDialog::Accepted.
InfoWindow::InfoWindow(const QString& objectName, const QString& caption, QWidget* content,
                       QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(content);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // The OK button is named btnOK, so it can be looked up by name like the forms' other widgets.
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

} // namespace info
