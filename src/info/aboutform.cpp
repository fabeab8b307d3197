// SPDX-License-Identifier: GPL-3.0-or-later
#include "info/aboutform.h"
#include "Version.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace info {

namespace {

// Builds the About content with no parent; InfoWindow's layout adopts it. The label gets stretch
// factor 1, so it takes the width the icon leaves.
QWidget* aboutContent()
{
    auto* content = new QWidget;
    auto* layout = new QHBoxLayout(content);
    auto* icon = new QLabel(content);
    icon->setObjectName(QStringLiteral("imgProgramIcon"));
    // The icon comes from the Qt resource system; if that resource is missing, the pixmap is null
    // and the label stays blank.
    icon->setPixmap(QPixmap(QStringLiteral(":/icons/noteloom-48.png")));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon);
    auto* text =
        new QLabel(QStringLiteral("<h3>%1</h3>"
                                  "<p>A tabbed plain-text editor.</p>"
                                  "<p>Runs on Windows and on Linux desktops with Qt 6.</p>")
                       .arg(noteloom::ProductTitle),
                   content);
    text->setObjectName(QStringLiteral("lblAbout"));
    // Rich text is set outright, so the h3 and p tags always render instead of relying on Qt's
    // guess.
    text->setTextFormat(Qt::RichText);
    layout->addWidget(text, 1);
    return content;
}

} // namespace

// aboutContent() runs before the base constructor, so the widget exists when InfoWindow lays it
// out.
TfrmAbout::TfrmAbout(QWidget* parent)
    : InfoWindow(QStringLiteral("frmAbout"), QStringLiteral("About Noteloom"), aboutContent(),
                 parent)
{
}

} // namespace info
