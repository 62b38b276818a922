#include "ui/AboutDialog.h"

#include "app/state/AppIdentity.h"
#include "ui/Texts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tavelle {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("about"));
    setWindowTitle(tr("About Tavelle"));
    setWindowIcon(ui::appIcon());
    auto* layout = new QVBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(ui::appIcon().pixmap(128, 128));
    icon->setAlignment(Qt::AlignCenter);
    auto* name = new QLabel(QStringLiteral("Tavelle"), this);
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);
    auto* version = new QLabel(
        tr("Version %1")
            .arg(QString::fromLatin1(tavelleVersion.data(), qsizetype(tavelleVersion.size()))),
        this);
    version->setAlignment(Qt::AlignCenter);
    auto* what = ui::secondaryLabel(
        tr("Types the right quotation marks for the language you write in."), this);
    what->setAlignment(Qt::AlignCenter);
    auto* licence = ui::secondaryLabel(
        tr("Free software under the GNU General Public License, version 3 or later."), this);
    licence->setAlignment(Qt::AlignCenter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(icon);
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addWidget(what);
    layout->addWidget(licence);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

} // namespace tavelle
