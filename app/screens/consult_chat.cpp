#include "screens/consult_chat.h"

#include "api/api.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "store/session.h"
#include "theme.h"
#include "toolkit/hud_dialog.h"
#include "toolkit/message_bar.h"
#include "toolkit/navigator.h"
#include "toolkit/spinner.h"
#include "ui/chat_bubble.h"
#include "ui/common.h"
#include "ui/consult_format.h"
#include "ui/hud.h"
#include "ui/view.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The list's fixed rows before the bubbles: the spinner and the empty-list hint.
constexpr int kRowsBeforeBubbles = 2;
// The leave dialog's third answer, beside Rejected (stay) and Accepted (end, then leave).
constexpr int kLeaveRunning = 2;

} // namespace

ConsultChat::ConsultChat(AppContext &context, qint64 consultId, QWidget *parent)
    : QWidget(parent), _context(context), _id(consultId), _timer(new QTimer(this)),
      _bar(new PageBar(QString(), this)), _billLine(nullptr),
      _end(makeButton(QString(), ButtonKind::Outlined, Icon::HangUp)), _notes(nullptr),
      _errorLabel(new QLabel), _scroll(new QScrollArea), _rows(nullptr), _spinner(nullptr),
      _hint(nullptr), _inputRow(new QWidget), _input(new MessageInput),
      _sendButton(makeIconButton(Icon::Send, QString()))
{
    const auto &c = Theme::colors();
    connect(_bar, &PageBar::back, this, [this] { leave(false); });
    _end->setObjectName(QStringLiteral("end"));
    _bar->addAction(_end);
    connect(_end, &QPushButton::clicked, this, [this] { end(); });
    _billLine = makeLabel(QString(), Theme::TextRole::Small, c.muted);
    _billLine->setObjectName(QStringLiteral("bill"));
    _billLine->setContentsMargins(56, 2, 16, 6);

    _errorLabel->setAlignment(Qt::AlignCenter);
    _errorLabel->setWordWrap(true);
    _errorLabel->setTextFormat(Qt::PlainText); // server texts, never markup
    QPalette errorPalette = _errorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, c.caution);
    _errorLabel->setPalette(errorPalette);

    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    list->setAutoFillBackground(false); // the HUD background shows through
    _rows = new QVBoxLayout(list);
    _rows->setContentsMargins(16, 16, 16, 16);
    _rows->setSpacing(10);
    _spinner = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(_spinner);
    spinnerLayout->addWidget(new Spinner(c.accent, 36), 0, Qt::AlignCenter);
    _rows->addWidget(_spinner, 10);
    _hint = makeLabel(QString(), Theme::TextRole::Body, c.muted);
    _hint->setObjectName(QStringLiteral("hint"));
    _hint->setAlignment(Qt::AlignCenter);
    _rows->addWidget(_hint);
    _rows->addStretch(1);
    _scroll->setWidget(list);

    auto *inputLayout = new QHBoxLayout(_inputRow);
    inputLayout->setContentsMargins(16, 8, 16, 12);
    inputLayout->setSpacing(8);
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
    auto *notes = new QWidget;
    _notes = new QVBoxLayout(notes);
    _notes->setContentsMargins(0, 0, 0, 0);
    _notes->setSpacing(0);
    bodyLayout->addWidget(notes);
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
}

void ConsultChat::start()
{
    refresh();
    poll();
    _timer->start();
}

void ConsultChat::setPlaceholder(const QString &text)
{
    _input->setPlaceholderText(text);
}

bool ConsultChat::isPolling() const
{
    return _timer->isActive();
}

bool ConsultChat::isActive() const
{
    return JsonView(_consult).text("status") == QLatin1String("active");
}

qint64 ConsultChat::lastId() const
{
    return lastMessageId(_messages);
}

QCoro::Task<> ConsultChat::poll()
{
    QPointer self(this); // the user may close the chat while the server answers
    Session &session = _context.session();
    try {
        auto asking = fetch(lastId());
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
        refresh();
    } catch (...) {
        if (!self)
            co_return;
        _error = QString::fromUtf8(kNoConnectionText);
        refresh();
    }
}

void ConsultChat::taken(const JsonView &) {}

void ConsultChat::take(const Json &answer)
{
    const JsonView view(answer);
    const JsonView consult = view["consult"];
    const int added = mergeMessages(_messages, view);
    if (consult.isObject())
        _consult = consult.json();
    _loading = false;
    _error.clear();
    taken(view);
    refresh();
    if (consult.isObject() && !isActive())
        _timer->stop(); // ended for good: nothing more will come
    if (added > 0)
        QTimer::singleShot(0, this, [this] { scrollToEnd(_scroll); });
}

QString ConsultChat::chargeLine(const JsonView &consult) const
{
    return chargedText() + QLatin1Char(' ') + consult.text("minutes") + QLatin1Char(' ') +
           t("min") + QStringLiteral(" (") + rupees(consult["cost"]) + QStringLiteral(").");
}

void ConsultChat::refresh()
{
    _bar->setTitle(titleText());
    const bool received = !_consult.empty();
    _billLine->setVisible(received);
    if (received)
        _billLine->setText(billText());
    const bool active = isActive();
    _end->setText(t("End"));
    _end->setVisible(active);
    _inputRow->setVisible(active);
    _sendButton->setEnabled(!_sending);
    refreshNotes();
    _errorLabel->setVisible(!_error.isEmpty());
    _errorLabel->setText(t(_error));

    _spinner->setVisible(_loading);
    _hint->setText(emptyHint());
    _hint->setVisible(!_loading && JsonView(_messages).list().empty());
    addBubbles(_shown);

    // The summary is rebuilt only when what it shows changes: its rating button stays put.
    const bool ended = !_loading && !active && received;
    const std::string key = ended ? summaryKey() + '|' + appLang().toStdString() : std::string();
    if (key != _summaryKey) {
        _summaryKey = key;
        if (_summary) {
            _summary->hide();
            _summary->deleteLater(); // the button that asked for this may be inside it
        }
        if (ended) {
            _summary = summary();
            _rows->insertWidget(_rows->count() - 1, _summary);
            _summary->show();
        }
    }
    if (_chargeLabel)
        _chargeLabel->setText(chargeLine(_consult));
}

void ConsultChat::addBubbles(std::size_t from)
{
    const auto messages = JsonView(_messages).list();
    for (std::size_t i = from; i < messages.size(); ++i) {
        auto *row = new Row;
        const bool mine = isMine(messages[i]);
        if (mine)
            row->addStretch();
        row->add(chatBubble(messages[i], mine));
        if (!mine)
            row->addStretch();
        _rows->insertWidget(kRowsBeforeBubbles + int(i), row);
        row->show(); // at once: a layout shows a widget it gains only later
    }
    _shown = messages.size();
}

QCoro::Task<> ConsultChat::send()
{
    const QString text = _input->toPlainText().trimmed();
    if (text.isEmpty() || _sending)
        co_return;
    QPointer self(this);
    _sending = true;
    _sendButton->setEnabled(false);
    try {
        auto sending = post(text, lastId());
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

QCoro::Task<> ConsultChat::end()
{
    if (_asking)
        co_return;
    QPointer self(this);
    _asking = true;
    // The figures shown can be a poll old, and the bill runs on: ask with the server's own.
    auto refreshing = poll();
    co_await refreshing;
    if (!self)
        co_return;
    int answer = HudDialog::Rejected; // ended meanwhile: the page shows the summary
    if (isActive()) {
        auto *dialog = new HudDialog(this, t("End the consultation?"));
        _chargeLabel = makeLabel(chargeLine(_consult), Theme::TextRole::Body, {}, dialog->panel());
        _chargeLabel->setObjectName(QStringLiteral("charge"));
        dialog->body()->addWidget(_chargeLabel);
        addDialogActions(dialog, t("Continue chatting"), t("End"), ButtonKind::Danger);
        auto running = dialog->run();
        answer = co_await running;
        if (!self)
            co_return;
    }
    _asking = false;
    if (answer != HudDialog::Accepted)
        co_return;
    try {
        auto ending = finish();
        const Json ended = co_await ending;
        if (self)
            take(ended);
    } catch (...) {
        // the polling, still running, shows the consultation's true state
    }
}

QCoro::Task<int> ConsultChat::askToLeave()
{
    auto *dialog = new HudDialog(this, t("Leave the consultation?"));
    dialog->body()->addWidget(
        makeLabel(t("It keeps running and is charged by the minute until it is ended."),
                  Theme::TextRole::Body, {}, dialog->panel()));
    _chargeLabel = makeLabel(chargeLine(_consult), Theme::TextRole::Body, {}, dialog->panel());
    _chargeLabel->setObjectName(QStringLiteral("charge"));
    dialog->body()->addWidget(_chargeLabel);
    auto *stay = makeButton(t("Continue chatting"), ButtonKind::Text, {}, dialog->panel());
    auto *away = makeButton(t("Leave without ending"), ButtonKind::Outlined, {}, dialog->panel());
    auto *ending = makeButton(t("End"), ButtonKind::Danger, {}, dialog->panel());
    // Three long choices do not fit side by side in every language: one under the other.
    dialog->body()->addSpacing(8);
    for (auto *button : {ending, away, stay})
        dialog->body()->addWidget(button);
    connect(stay, &QPushButton::clicked, dialog, &HudDialog::reject);
    connect(away, &QPushButton::clicked, dialog, [dialog] { dialog->done(kLeaveRunning); });
    connect(ending, &QPushButton::clicked, dialog, &HudDialog::accept);
    auto running = dialog->run();
    co_return co_await running;
}

QCoro::Task<> ConsultChat::leave(bool closingWindow)
{
    if (_asking)
        co_return;
    QPointer self(this);
    if (asksBeforeLeaving() && isActive()) {
        _asking = true;
        auto refreshing = poll();
        co_await refreshing;
        if (!self)
            co_return;
        int answer = kLeaveRunning; // ended meanwhile: nothing to ask
        if (isActive()) {
            auto asking = askToLeave();
            answer = co_await asking;
            if (!self)
                co_return;
        }
        if (answer == HudDialog::Accepted) {
            try {
                auto finishing = finish();
                const Json ended = co_await finishing;
                if (self)
                    take(ended);
            } catch (...) {
                // Not ended: staying shows that, where leaving would hide a running bill.
                if (self) {
                    _asking = false;
                    showMessage(this, t(kNoConnectionText));
                }
                co_return;
            }
            if (!self)
                co_return;
        }
        _asking = false;
        if (answer != HudDialog::Accepted && answer != kLeaveRunning)
            co_return;
    }
    _leaving = true;
    if (!closingWindow)
        Navigator::closePage(this);
    else if (QWidget *top = window(); top != this)
        top->close();
}

void ConsultChat::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Closing the program while the seeker's bill runs asks first, as Back does.
    if (QWidget *top = window(); top != this)
        top->installEventFilter(this);
}

bool ConsultChat::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched == window() && watched != this && !_leaving &&
        isVisible() && asksBeforeLeaving() && isActive()) {
        event->ignore();
        leave(true);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
