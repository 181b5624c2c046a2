#include "screens/chat_screen.h"

#include "api/api.h"
#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "store/session.h"
#include "theme.h"
#include "toolkit/hud_dialog.h"
#include "toolkit/message_bar.h"
#include "toolkit/navigator.h"
#include "toolkit/spinner.h"
#include "ui/common.h"
#include "ui/chat_bubble.h"
#include "ui/consult_format.h"
#include "ui/hud.h"
#include "ui/star_rating.h"
#include "ui/view.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

ChatScreen::ChatScreen(AppContext &context, qint64 consultId, QWidget *parent)
    : QWidget(parent), _context(context), _id(consultId), _timer(new QTimer(this)),
      _bar(new PageBar(QString(), this)), _billLine(nullptr),
      _end(makeButton(QString(), ButtonKind::Outlined, Icon::HangUp)), _banner(new QLabel),
      _errorLabel(new QLabel), _scroll(new QScrollArea), _inputRow(new QWidget),
      _input(new MessageInput), _sendButton(makeIconButton(Icon::Send, QString()))
{
    const auto &c = Theme::colors();
    connect(_bar, &PageBar::back, this, [this] { Navigator::closePage(this); });
    _end->setObjectName(QStringLiteral("end"));
    _bar->addAction(_end);
    connect(_end, &QPushButton::clicked, this, [this] { end(); });

    _billLine = makeLabel(QString(), Theme::TextRole::Small, c.muted);
    _billLine->setContentsMargins(56, 2, 16, 6);

    _banner->setAlignment(Qt::AlignCenter);
    _banner->setWordWrap(true);
    _banner->setAutoFillBackground(true);
    QPalette amber = _banner->palette();
    amber.setColor(QPalette::Window, Theme::over(c.caution, 0.18, c.page));
    amber.setColor(QPalette::WindowText, c.onSurface);
    _banner->setPalette(amber);
    _banner->setContentsMargins(12, 8, 12, 8);

    _errorLabel->setAlignment(Qt::AlignCenter);
    _errorLabel->setWordWrap(true);
    QPalette errorPalette = _errorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, c.caution);
    _errorLabel->setPalette(errorPalette);

    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->viewport()->setAutoFillBackground(false);

    auto *inputLayout = new QHBoxLayout(_inputRow);
    inputLayout->setContentsMargins(16, 8, 16, 12);
    inputLayout->setSpacing(8);
    _input->setPlaceholderText(t("Type your message"));
    static_cast<MessageInput *>(_input)->onSend = [this] { send(); };
    inputLayout->addWidget(_input, 1); // the theme gives text fields their outline
    _sendButton->setToolTip(t("Send"));
    _sendButton->setAccessibleName(t("Send"));
    inputLayout->addWidget(_sendButton, 0, Qt::AlignBottom);
    connect(_sendButton, &QToolButton::clicked, this, [this] { send(); });

    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(_banner);
    bodyLayout->addWidget(_errorLabel);
    bodyLayout->addWidget(_scroll, 1);
    bodyLayout->addWidget(_inputRow);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_bar);
    layout->addWidget(_billLine);
    layout->addWidget(new HudBackground(body, this), 1);

    _timer->setInterval(kPollMs);
    connect(_timer, &QTimer::timeout, this, [this] { poll(); });
    rebuild();
    poll();
    _timer->start();
}

bool ChatScreen::isPolling() const
{
    return _timer->isActive();
}

bool ChatScreen::isActive() const
{
    return JsonView(_consult).text("status") == QLatin1String("active");
}

qint64 ChatScreen::lastId() const
{
    return lastMessageId(_messages);
}

std::optional<int> ChatScreen::bannerMinutes() const
{
    const JsonView consult(_consult);
    if (!isActive())
        return std::nullopt;
    const double left = consult.number("allowed_min").value_or(99) -
                        consult.number("minutes").value_or(0);
    if (left > 2)
        return std::nullopt;
    return std::clamp(int(std::floor(left)), 0, 99);
}

QCoro::Task<> ChatScreen::poll()
{
    QPointer self(this); // the user may close the chat while the server answers
    Session &session = _context.session();
    try {
        auto asking = _context.service().consult(_id, lastId());
        const Json answer = co_await asking;
        if (self)
            take(answer);
    } catch (const ApiException &error) {
        if (!self)
            co_return;
        if (error.status() == 401) {
            _timer->stop();
            session.expired();
        }
        _error = error.message();
        rebuild();
    } catch (...) {
        if (!self)
            co_return;
        _error = QString::fromUtf8(kNoConnectionText);
        rebuild();
    }
}

void ChatScreen::take(const Json &answer)
{
    const JsonView view(answer);
    const JsonView consult = view["consult"];
    const int added = mergeMessages(_messages, view);
    if (consult.isObject())
        _consult = consult.json();
    _loading = false;
    _error.clear();
    rebuild();
    if (consult.isObject()) {
        _context.session().setBalance(consult.number("balance"));
        if (!isActive())
            _timer->stop(); // ended for good: nothing more will come
    }
    if (added > 0)
        QTimer::singleShot(0, this, [this] { scrollToEnd(_scroll); });
}

void ChatScreen::rebuild()
{
    const auto &c = Theme::colors();
    const JsonView consult(_consult);
    const QString name = consult["astrologer"].text("name");
    _bar->setTitle(name.isEmpty() ? t("Consultation") : name);
    const bool received = !_consult.empty();
    _billLine->setVisible(received);
    if (received)
        _billLine->setText(consult.text("minutes") + QLatin1Char(' ') + t("min") +
                           QStringLiteral(" · ") + rupees(consult["cost"]) +
                           QStringLiteral(" · ") + rupees(consult["rate"]) + QLatin1Char('/') +
                           t("min"));
    const bool active = isActive();
    _end->setText(t("End"));
    _end->setVisible(active);
    _inputRow->setVisible(active);
    _sendButton->setEnabled(!_sending);

    const auto left = bannerMinutes();
    _banner->setVisible(left.has_value());
    if (left)
        // One sentence for the translators: word order around the number differs by language.
        _banner->setText(
            t("About %1 min left in your wallet — the chat ends when it runs out.").arg(*left));
    _errorLabel->setVisible(!_error.isEmpty());
    _errorLabel->setText(t(_error));

    // Rebuilt whole: a chat holds a few dozen messages, and the summary and hint come and go.
    const int scroll = _scroll->verticalScrollBar()->value();
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(10);
    if (_loading) {
        rows->addStretch();
        rows->addWidget(new Spinner(c.accent, 36), 0, Qt::AlignCenter);
        rows->addStretch();
    } else {
        const auto messages = JsonView(_messages).list();
        if (messages.empty()) {
            auto *hint = makeLabel(t("Say Namaste and share your question — your birth details "
                                     "help the astrologer."),
                                   Theme::TextRole::Body, c.muted);
            hint->setAlignment(Qt::AlignCenter);
            rows->addWidget(hint);
        }
        for (const auto &message : messages) {
            auto *row = new Row;
            const bool mine = message.text("sender") == QLatin1String("user");
            if (mine)
                row->addStretch();
            row->add(bubble(message));
            if (!mine)
                row->addStretch();
            rows->addWidget(row);
        }
        if (!active && received)
            rows->addWidget(summary());
        rows->addStretch();
    }
    QWidget *old = _scroll->takeWidget();
    _scroll->setWidget(list);
    list->setAutoFillBackground(false); // the HUD background shows through
    _list = list;
    delete old;
    _scroll->verticalScrollBar()->setValue(scroll);
}

QWidget *ChatScreen::bubble(const JsonView &message)
{
    return chatBubble(message, message.text("sender") == QLatin1String("user"));
}

QWidget *ChatScreen::summary()
{
    const auto &c = Theme::colors();
    const JsonView consult(_consult);
    auto *card = new HudPanel;
    card->setObjectName(QStringLiteral("summary"));
    card->setLook(std::nullopt, 0.6, Theme::shapes().card);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    layout->addWidget(makeLabel(t("Consultation ended"), Theme::TextRole::MediumTitle));
    layout->addWidget(makeLabel(consult.text("minutes") + QLatin1Char(' ') + t("min") +
                                    QStringLiteral(" · ") + rupees(consult["cost"]) +
                                    QStringLiteral(" · ") + t("Balance") + QLatin1Char(' ') +
                                    rupees(consult["balance"]),
                                Theme::TextRole::Body, c.muted));
    const auto rating = consult.number("rating");
    if (!rating) {
        auto *button = makeButton(t("Rate this consultation"), ButtonKind::Filled, Icon::Star);
        connect(button, &QPushButton::clicked, this, [this] { rate(); });
        auto *row = new Row;
        row->add(button);
        row->addStretch();
        layout->addWidget(row);
    } else {
        layout->addWidget(makeLabel(t("Your rating") + QStringLiteral(": ") +
                                        QString(std::max(0, int(std::floor(*rating))),
                                                QChar(0x2605)),
                                    Theme::TextRole::BodyMedium, c.caution));
    }
    return card;
}

QCoro::Task<> ChatScreen::send()
{
    const QString text = _input->toPlainText().trimmed();
    if (text.isEmpty() || _sending)
        co_return;
    QPointer self(this);
    _sending = true;
    _sendButton->setEnabled(false);
    try {
        auto sending = _context.service().send(_id, text, lastId());
        const Json answer = co_await sending;
        if (self) {
            take(answer);
            _input->clear();
        }
    } catch (const ApiException &error) {
        if (self)
            showMessage(this, t(error.message()));
    } catch (...) {
        if (self)
            showMessage(this, t(kNoConnectionText));
    }
    if (self) {
        _sending = false;
        _sendButton->setEnabled(true);
    }
}

QCoro::Task<> ChatScreen::end()
{
    QPointer self(this);
    auto asking = confirmEndConsult(this, t("You will be charged for"), _consult);
    const bool confirmed = co_await asking;
    if (!confirmed || !self)
        co_return;
    try {
        auto ending = _context.service().endConsult(_id);
        const Json ended = co_await ending;
        if (self)
            take(ended);
    } catch (...) {
        // the polling, still running, shows the consultation's true state
    }
}

QCoro::Task<> ChatScreen::rate()
{
    QPointer self(this);
    const auto &c = Theme::colors();
    auto *dialog = new HudDialog(this, t("Rate this consultation"));
    auto *panel = dialog->panel();
    auto stars = std::make_shared<int>(5);
    auto *row = new Row(4, panel);
    row->addStretch();
    QList<QToolButton *> buttons;
    for (int k = 1; k <= 5; ++k) {
        auto *star = new QToolButton;
        star->setAutoRaise(true);
        star->setIconSize(QSize(32, 32));
        star->setAccessibleName(QString::number(k));
        buttons << star;
        row->add(star);
    }
    row->addStretch();
    auto paint = [buttons, stars, c] {
        for (int k = 0; k < buttons.size(); ++k)
            buttons[k]->setIcon(StarRating::starIcon(k < *stars, 32, c.caution));
    };
    paint();
    for (int k = 0; k < buttons.size(); ++k)
        connect(buttons[k], &QToolButton::clicked, dialog, [stars, paint, k] {
            *stars = k + 1;
            paint();
        });
    dialog->body()->addWidget(row);
    auto *review = new QPlainTextEdit;
    review->setFixedHeight(review->fontMetrics().lineSpacing() * 3 + 16);
    auto typed = std::make_shared<QString>();
    connect(review, &QPlainTextEdit::textChanged, review,
            [review, typed] { *typed = review->toPlainText(); });
    review->setPlaceholderText(t("Review (optional)"));
    dialog->body()->addWidget(review);
    addDialogActions(dialog, t("Cancel"), t("Submit"));
    auto running = dialog->run();
    const int answer = co_await running;
    if (answer != HudDialog::Accepted || !self)
        co_return;
    try {
        auto rating = _context.service().rate(_id, *stars, typed->trimmed());
        const Json rated = co_await rating;
        if (!self)
            co_return;
        take(rated);
        showMessage(this, t("Thanks for your feedback"));
    } catch (...) {
        // the summary keeps offering the rating
    }
}
