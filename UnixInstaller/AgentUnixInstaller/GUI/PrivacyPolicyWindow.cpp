#include "UnixInstaller/AgentUnixInstaller/GUI/PrivacyPolicyWindow.h"

#include "ui_PrivacyPolicyWindow.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace Korvel::UnixInstaller {

PrivacyPolicyWindow::PrivacyPolicyWindow(QWidget* parent)
    : QMainWindow(parent), _ui(std::make_unique<Ui_PrivacyPolicyWindow>()) {
    _ui->setupUi(this);
    _ui->nextButton->setEnabled(false);
    _ui->privacyLink->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                                  .arg(QString::fromLatin1(POLICY_URL),
                                       QCoreApplication::translate("PrivacyPolicyWindow", "Visit our full policy")));
    connect(_ui->privacyLink, &QLabel::linkActivated, this, &PrivacyPolicyWindow::on_linkActivated);
}

PrivacyPolicyWindow::~PrivacyPolicyWindow() = default;

void PrivacyPolicyWindow::on_acceptRadio_clicked() { _ui->nextButton->setEnabled(true); }

void PrivacyPolicyWindow::on_rejectRadio_clicked() { _ui->nextButton->setEnabled(true); }

void PrivacyPolicyWindow::on_nextButton_clicked() {
    if (_ui->acceptRadio->isChecked()) {
        emit accepted();
        close();
    } else if (_ui->rejectRadio->isChecked()) {
        QMessageBox::information(
            this, QCoreApplication::translate("PrivacyPolicyWindow", "Privacy Policy"),
            QCoreApplication::translate("PrivacyPolicyWindow",
                                        "You must accept the privacy policy to continue with the installation."),
            QMessageBox::Ok);
        close();
    }
}

void PrivacyPolicyWindow::on_linkActivated(const QString& link) {
    QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
}

}  // namespace Korvel::UnixInstaller
