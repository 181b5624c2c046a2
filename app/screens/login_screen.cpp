#include "screens/login_screen.h"

#include "app_context.h"
#include "i18n/i18n.h"
#include "store/session.h"
#include "theme.h"
#include "toolkit/field_frame.h"
#include "toolkit/navigator.h"
#include "toolkit/segmented_button.h"
#include "toolkit/spinner.h"
#include "ui/common.h"
#include "ui/hud.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
constexpr int kCardWidth = 460;

QLineEdit *makeField(QLineEdit::EchoMode echo = QLineEdit::Normal,
                     Qt::InputMethodHints hints = Qt::ImhNone)
{
    auto *field = new QLineEdit;
    field->setEchoMode(echo);
    field->setInputMethodHints(hints);
    return field;
}
} // namespace

LoginScreen::LoginScreen(AppContext &context, QWidget *parent)
    : QWidget(parent), _context(context),
      _identifier(makeField(QLineEdit::Normal, Qt::ImhEmailCharactersOnly)),
      _password(makeField(QLineEdit::Password, Qt::ImhSensitiveData | Qt::ImhNoPredictiveText)),
      _name(makeField()), _email(makeField(QLineEdit::Normal, Qt::ImhEmailCharactersOnly)),
      _mobile(makeField(QLineEdit::Normal, Qt::ImhDialableCharactersOnly)),
      _confirm(makeField(QLineEdit::Password, Qt::ImhSensitiveData | Qt::ImhNoPredictiveText))
{
    auto *bar = new PageBar(t("Rader account"), this);
    connect(bar, &PageBar::back, this, [this] { Navigator::closePage(this); });

    auto *page = new CardsPage(nullptr, kCardWidth + 2 * CardsPage::kPadding);
    auto *card = page->add(new HudPanel);
    card->setLook(std::nullopt, 0.45, Theme::shapes().card);
    auto *fields = new QVBoxLayout(card);
    fields->setContentsMargins(22, 22, 22, 22);
    fields->setSpacing(14);

    capitalizeWordsAsTyped(_name);
    _modes = new SegmentedButton({t("Sign in"), t("Create account")}, 0, card);
    connect(_modes, &SegmentedButton::chosen, this, [this](int index) { setMode(Mode(index)); });
    fields->addWidget(_modes);
    _intro = makeLabel(QString(), Theme::TextRole::Small, Theme::colors().muted, card);
    fields->addWidget(_intro);

    _identifierFrame = new FieldFrame(QString(), _identifier, Icon::Account, card);
    _nameFrame = new FieldFrame(QString(), _name, Icon::Account, card);
    _mobileFrame = new FieldFrame(QString(), _mobile, Icon::Phone, card);
    _emailFrame = new FieldFrame(QString(), _email, Icon::Mail, card);
    _passwordFrame = new FieldFrame(QString(), _password, Icon::Lock, card);
    _confirmFrame = new FieldFrame(QString(), _confirm, Icon::Lock, card);
    for (auto *frame :
         {_identifierFrame, _nameFrame, _mobileFrame, _emailFrame, _passwordFrame, _confirmFrame})
        fields->addWidget(frame);

    _errorLabel = makeLabel(QString(), Theme::TextRole::Small, Theme::colors().error, card);
    fields->addWidget(_errorLabel);

    _submit = makeButton(QString(), ButtonKind::Filled, std::nullopt, card);
    _submit->setMinimumHeight(44);
    _spinner = new Spinner(Theme::colors().onAccent, 18, _submit);
    _spinner->hide();
    fields->addWidget(_submit);
    connect(_submit, &QPushButton::clicked, this, [this] { submit(); });

    // Enter submits from the last field of the mode only, so a half-filled form is not sent
    // by habit.
    connect(_password, &QLineEdit::returnPressed, this, [this] {
        if (_mode == Mode::SignIn)
            submit();
    });
    connect(_confirm, &QLineEdit::returnPressed, this, [this] { submit(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(new HudBackground(page, this), 1);

    connect(&langNotifier(), &LangNotifier::changed, this, [this, bar] {
        bar->setTitle(t("Rader account"));
        retranslate();
    });
    setMode(Mode::SignIn);
}

void LoginScreen::setMode(Mode mode)
{
    // What the user typed to identify themselves follows them to the other form.
    if (mode == Mode::Create && _mode == Mode::SignIn) {
        const QString typed = _identifier->text().trimmed();
        static const QRegularExpression phone(QStringLiteral(R"(^\+?[\d\s-]{6,}$)"));
        QLineEdit *target = typed.contains(QLatin1Char('@')) ? _email
                            : phone.match(typed).hasMatch()  ? _mobile
                                                             : nullptr;
        if (target && target->text().trimmed().isEmpty())
            target->setText(typed);
    } else if (mode == Mode::SignIn && _mode == Mode::Create &&
               _identifier->text().trimmed().isEmpty()) {
        const QString email = _email->text().trimmed();
        _identifier->setText(email.isEmpty() ? _mobile->text().trimmed() : email);
    }
    _mode = mode;
    _modes->setSelected(int(mode));
    const bool create = mode == Mode::Create;
    _identifierFrame->setVisible(!create);
    for (auto *frame : {_nameFrame, _mobileFrame, _emailFrame, _confirmFrame})
        frame->setVisible(create);
    _error.clear();
    retranslate();
}

QString LoginScreen::error() const
{
    return _errorLabel->text();
}

void LoginScreen::retranslate()
{
    _intro->setText(t("For consultations with astrologers, your wallet and paid reports. "
                      "Panchang, Kundli and all readings work without an account."));
    _identifierFrame->setLabel(t("Email or mobile"));
    _nameFrame->setLabel(t("Name"));
    _mobileFrame->setLabel(t("Mobile"));
    _emailFrame->setLabel(t("Email (optional)"));
    _passwordFrame->setLabel(t("Password"));
    _confirmFrame->setLabel(t("Confirm password"));
    _submit->setText(_busy ? QString() : t(_mode == Mode::SignIn ? "Sign in" : "Create account"));
    _errorLabel->setText(_error.isEmpty() ? QString() : t(_error));
    _errorLabel->setVisible(!_error.isEmpty());
}

void LoginScreen::showError(const QString &english)
{
    _error = english;
    retranslate();
}

void LoginScreen::setBusy(bool busy)
{
    _busy = busy;
    _submit->setEnabled(!busy);
    _spinner->move((_submit->width() - _spinner->width()) / 2,
                   (_submit->height() - _spinner->height()) / 2);
    _spinner->setVisible(busy);
    retranslate();
}

QString LoginScreen::invalidReason() const
{
    if (_mode == Mode::SignIn) {
        if (_identifier->text().trimmed().isEmpty() || _password->text().isEmpty())
            return QStringLiteral("Enter your email or phone and password.");
        return {};
    }
    if (_name->text().trimmed().isEmpty())
        return QStringLiteral("Name is required.");
    if (_email->text().trimmed().isEmpty() && _mobile->text().trimmed().isEmpty())
        return QStringLiteral("Provide at least an email or phone number.");
    // The password is taken as typed: spaces count like any other character.
    if (_password->text().size() < 6)
        return QStringLiteral("Password must be at least 6 characters.");
    if (_confirm->text() != _password->text())
        return QStringLiteral("Passwords do not match.");
    return {};
}

QCoro::Task<> LoginScreen::submit()
{
    if (_busy)
        co_return;
    if (const QString reason = invalidReason(); !reason.isEmpty()) {
        showError(reason);
        co_return;
    }
    _error.clear();
    setBusy(true);
    QPointer self(this); // the user may leave while the server answers
    Session &session = _context.session();
    std::optional<QString> failure;
    if (_mode == Mode::SignIn) {
        auto pending = session.login(_identifier->text(), _password->text());
        failure = co_await pending;
    } else {
        const Json body{{"name", _name->text().trimmed().toStdString()},
                        {"email", _email->text().trimmed().toStdString()},
                        {"phone", _mobile->text().trimmed().toStdString()},
                        {"password", _password->text().toStdString()}};
        auto pending = session.registerAccount(body);
        failure = co_await pending;
    }
    if (!self)
        co_return;
    if (!failure) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->remove(this, true);
        co_return;
    }
    setBusy(false);
    showError(*failure);
}

QCoro::Task<bool> signIn(AppContext &context, QWidget *from)
{
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        co_return false;
    auto pushing = navigator->push(new LoginScreen(context));
    const QVariant result = co_await pushing;
    co_return result.toBool();
}
