// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QLayout;

namespace info {

// The frame the two information windows share: their content above an OK button.
class InfoWindow : public QDialog
{
    Q_OBJECT
public:
    InfoWindow(const QString& objectName, const QString& caption, QWidget* content,
               QWidget* parent);
};

} // namespace info
