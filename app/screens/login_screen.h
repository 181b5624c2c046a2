#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

class AppContext;
class FieldFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class SegmentedButton;
class Spinner;

// Signing in to an account or creating one; pops with true once signed in.
class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { SignIn = 0, Create = 1 };

    explicit LoginScreen(AppContext &context, QWidget *parent = nullptr);

    Mode mode() const { return _mode; }
    void setMode(Mode mode);
    bool isBusy() const { return _busy; }
    // The shown error, empty when there is none.
    QString error() const;

    QLineEdit *identifier() const { return _identifier; }
    QLineEdit *password() const { return _password; }
    QLineEdit *name() const { return _name; }
    QLineEdit *email() const { return _email; }
    QLineEdit *mobile() const { return _mobile; }
    QLineEdit *confirmation() const { return _confirm; }
    QPushButton *submitButton() const { return _submit; }

    // Validates, then signs in or creates the account; tests await it.
    QCoro::Task<> submit();

private:
    void showError(const QString &english);
    void setBusy(bool busy);
    void retranslate();
    // The first failed rule's English text, or none.
    QString invalidReason() const;

    AppContext &_context;
    Mode _mode = Mode::SignIn;
    bool _busy = false;
    QString _error; // English or the server's text; translated when shown
    SegmentedButton *_modes;
    QLabel *_intro;
    QLineEdit *_identifier;
    QLineEdit *_password;
    QLineEdit *_name;
    QLineEdit *_email;
    QLineEdit *_mobile;
    QLineEdit *_confirm;
    FieldFrame *_identifierFrame;
    FieldFrame *_passwordFrame;
    FieldFrame *_nameFrame;
    FieldFrame *_emailFrame;
    FieldFrame *_mobileFrame;
    FieldFrame *_confirmFrame;
    QLabel *_errorLabel;
    QPushButton *_submit;
    Spinner *_spinner;
};

// Pushes the login screen over the page that holds `from`; true when somebody signed in.
QCoro::Task<bool> signIn(AppContext &context, QWidget *from);
