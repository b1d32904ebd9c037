#pragma once

#include <QMainWindow>

#include <memory>

class Ui_PrivacyPolicyWindow;

namespace Korvel::UnixInstaller {

/// The first window: the privacy-policy summary with a link to the full policy; acceptance is
/// announced by accepted(), a rejection ends the installer.
class PrivacyPolicyWindow : public QMainWindow {
    Q_OBJECT

public:
    /// Where "Visit our full policy" leads (a placeholder until the real address is known).
    static constexpr const char* POLICY_URL = "https://privacy.korvel.example/policy";

    explicit PrivacyPolicyWindow(QWidget* parent = nullptr);
    ~PrivacyPolicyWindow() override;

signals:
    /// The user accepted the policy and pressed Next.
    void accepted();

private slots:
    void on_acceptRadio_clicked();
    void on_rejectRadio_clicked();
    void on_nextButton_clicked();
    void on_linkActivated(const QString& link);

private:
    std::unique_ptr<Ui_PrivacyPolicyWindow> _ui;
};

}  // namespace Korvel::UnixInstaller
