#include "info/aboutform.h"

#include <QLabel>

namespace {

QLabel* aboutText()
{
    auto* label =
        new QLabel(QStringLiteral("<h3>Noteloom v2.01</h3>"
                                  "<p>A tabbed plain-text editor.</p>"
                                  "<p>Runs on Windows and on Linux desktops with Qt 6.</p>"));
    label->setTextFormat(Qt::RichText);
    return label;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* parent)
    : InfoWindow(QStringLiteral("frmAbout"), QStringLiteral("About Noteloom"), aboutText(), parent)
{
}
