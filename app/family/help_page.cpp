#include "family/help_page.h"

#include "api/api.h"
#include "app_context.h"
#include "family/content_packs.h"
#include "i18n/i18n.h"
#include "platform/launcher.h"
#include "store/session.h"
#include "toolkit/field_frame.h"
#include "toolkit/hud_dialog.h"
#include "toolkit/message_bar.h"
#include "toolkit/navigator.h"
#include "toolkit/segmented_button.h"
#include "toolkit/spinner.h"
#include "ui/common.h"
#include "ui/hud.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace {

constexpr const char *kOfflineText = "No internet — showing the help saved on this device.";
constexpr const char *kTooManyText = "Too many requests — please try again later.";
constexpr const char *kNotSentText = "Could not send — please try again.";
constexpr const char *kFormText = "Please write your message and a phone number or email.";
constexpr int kMargin = 12;

QString fieldText(const Json &topic, const char *key)
{
    return JsonView(topic).text(key);
}

// A summary cut to two lines with an ellipsis.
class TwoLineLabel : public QLabel
{
public:
    explicit TwoLineLabel(QString text, QWidget *parent = nullptr)
        : QLabel(parent), _full(std::move(text))
    {
        setWordWrap(true);
        setToolTip(_full);
        setText(_full);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        const QFontMetrics metrics(font());
        setMaximumHeight(metrics.lineSpacing() * 2 + 2);
        // Two lines hold somewhat less than twice the width: words wrap early.
        const int room = qMax(0, width() * 2 - metrics.averageCharWidth() * 6);
        const QString fitted =
            metrics.boundingRect(QRect(0, 0, width(), 10000), Qt::TextWordWrap, _full).height() <=
                    metrics.lineSpacing() * 2 + 2
                ? _full
                : metrics.elidedText(_full, Qt::ElideRight, room);
        if (fitted != text())
            setText(fitted);
    }

private:
    QString _full;
};

// A help topic as a card that opens in place.
class HelpTopicCard : public HudPanel
{
public:
    HelpTopicCard(const Json &topic, bool open, std::function<void(bool)> toggled,
                  QWidget *parent = nullptr)
        : HudPanel(parent), _open(open), _toggled(std::move(toggled))
    {
        setObjectName(QStringLiteral("helpTopic:") + fieldText(topic, "id"));
        setCursor(Qt::PointingHandCursor);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->setSpacing(8);
        auto *head = new Row(12);
        const QString icon = fieldText(topic, "icon");
        auto *iconLabel = new QLabel(icon.isEmpty() ? QStringLiteral("📘") : icon);
        iconLabel->setFont(Theme::font(22, QFont::Normal));
        head->add(iconLabel, 0, Qt::AlignTop);
        auto *titles = new Column(2);
        auto *title = makeLabel(fieldText(topic, "title"), Theme::TextRole::BodyMedium);
        QFont semiBold = title->font();
        semiBold.setWeight(QFont::DemiBold);
        title->setFont(semiBold);
        titles->add(title);
        titles->add(new TwoLineLabel(fieldText(topic, "summary")));
        static_cast<QLabel *>(titles->findChildren<QLabel *>().last())
            ->setFont(Theme::font(Theme::TextRole::Small));
        head->add(titles, 1);
        auto *chevron = new QLabel;
        chevron->setPixmap(makeIcon(Icon::ChevronDown, Theme::colors().muted, 20).pixmap(20, 20));
        head->add(chevron, 0, Qt::AlignTop);
        layout->addWidget(head);
        _details = new Column(6);
        addDetails(topic);
        layout->addWidget(_details);
        _details->setVisible(_open);
    }

    bool isOpen() const { return _open; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            _open = !_open;
            _details->setVisible(_open);
            _toggled(_open);
        }
        HudPanel::mouseReleaseEvent(event);
    }

private:
    void addDetails(const Json &topic)
    {
        const JsonView view(topic);
        if (const QString purpose = view.text("purpose"); !purpose.isEmpty())
            _details->add(makeLabel(purpose, Theme::TextRole::Body));
        addList(view.list("steps"), rt("Steps"), true);
        addList(view.list("flow"), rt("How it works"), false);
        addList(view.list("tips"), rt("Tips"), false);
    }
    void addList(const std::vector<JsonView> &items, const QString &heading, bool numbered)
    {
        if (items.empty())
            return;
        _details->addSpacing(4);
        _details->add(makeLabel(heading, Theme::TextRole::MediumLabel, Theme::colors().accent));
        int number = 0;
        for (const auto &item : items) {
            const QString mark =
                numbered ? QStringLiteral("%1.").arg(++number) : QStringLiteral("•");
            _details->add(makeLabel(mark + u' ' + item.text(), Theme::TextRole::Body));
        }
    }

    bool _open;
    std::function<void(bool)> _toggled;
    Column *_details;
};

// One question, its answer and the chips of the topics it came from.
QWidget *chatBlock(const TavoHelpPage::Chat &chat, QWidget *page,
                   const std::function<void(QString)> &openTopic)
{
    auto *block = new Column(6);
    block->setObjectName(QStringLiteral("helpChat"));
    auto *question = makeLabel(QStringLiteral("❓ ") + chat.question, Theme::TextRole::BodyMedium);
    QFont semiBold = question->font();
    semiBold.setWeight(QFont::DemiBold);
    question->setFont(semiBold);
    block->add(question);
    if (chat.answer) {
        auto *answer = makeLabel(*chat.answer, Theme::TextRole::Body);
        answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
        block->add(answer);
    }
    if (!chat.sources.empty()) {
        auto *chips = new FlowRow(8);
        for (const auto &source : chat.sources) {
            auto *chip = new ChoiceChip(QStringLiteral("📖 ") + fieldText(source, "title"));
            chip->setFont(Theme::font(12.5, QFont::Medium));
            chip->setObjectName(QStringLiteral("helpSource:") + fieldText(source, "id"));
            QObject::connect(chip, &QAbstractButton::clicked, page,
                             [openTopic, id = fieldText(source, "id")] { openTopic(id); });
            chips->add(chip);
        }
        block->add(chips);
    }
    return block;
}

class ContactDialog : public HudDialog
{
public:
    ContactDialog(QWidget *anchor, const TavoHelpPage::TicketForm &known)
        : HudDialog(anchor, rt("Contact support"), 480)
    {
        _name = new QLineEdit(known.name);
        _contact = new QLineEdit(known.contact);
        _message = new QPlainTextEdit;
        _message->setTabChangesFocus(true);
        const int line = _message->fontMetrics().lineSpacing();
        _message->setMinimumHeight(line * 3 + 20);
        _message->setMaximumHeight(line * 6 + 20);
        body()->addWidget(new FieldFrame(rt("Your name"), _name, Icon::Account, panel()));
        body()->addWidget(new FieldFrame(rt("Phone or email"), _contact, std::nullopt, panel()));
        body()->addWidget(new FieldFrame(rt("Your message"), _message, std::nullopt, panel()));
        auto *cancel = makeButton(rt("Cancel"), ButtonKind::Text, std::nullopt, panel());
        auto *send = makeButton(rt("Send"), ButtonKind::Filled, std::nullopt, panel());
        actions()->addWidget(cancel);
        actions()->addWidget(send);
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
        connect(send, &QPushButton::clicked, this, [this] { accept(); });
    }
    TavoHelpPage::TicketForm form() const
    {
        return {_name->text(), _contact->text(), _message->toPlainText()};
    }

private:
    QLineEdit *_name;
    QLineEdit *_contact;
    QPlainTextEdit *_message;
};

} // namespace

QCoro::Task<std::optional<TavoHelpPage::TicketForm>> askTicketForm(QWidget *anchor,
                                                                   TavoHelpPage::TicketForm known)
{
    auto *dialog = new ContactDialog(anchor, known);
    auto form = std::make_shared<std::optional<TavoHelpPage::TicketForm>>();
    QObject::connect(dialog, &HudDialog::finished, dialog, [dialog, form](int result) {
        if (result == HudDialog::Accepted)
            *form = dialog->form();
    });
    auto running = dialog->run();
    co_await running;
    co_return *form;
}

TavoHelpPage::TavoHelpPage(AppContext &context, QWidget *parent)
    : TavoHelpPage(HelpClient(context.api().baseUrl(), context.prefs, tavoContentDir()), parent)
{
    QPointer<Session> session(&context.session());
    setKnownSender([session] {
        if (!session || !session->isSignedIn())
            return TicketForm{};
        return TicketForm{session->name(), session->contact(), QString()};
    });
}

TavoHelpPage::TavoHelpPage(HelpClient client, QWidget *parent)
    : QWidget(parent), _client(std::move(client)), _openUrl(Launcher::openUrl),
      _askForm(askTicketForm)
{
    setObjectName(QStringLiteral("tavoHelpPage"));
    build();
    load(); // runs on by itself; every step checks that the page is still here
    connect(&langNotifier(), &LangNotifier::changed, this, [this] { relabel(); });
    // Offline, the page shows what the device has; a content pack that just arrived is newer.
    connect(&tavoContentVersion(), &TavoContentVersion::changed, this, [this] {
        if (_offline)
            reloadSaved();
    });
}

QCoro::Task<> TavoHelpPage::reloadSaved()
{
    QPointer self(this);
    auto reading = _client.saved();
    auto saved = co_await reading;
    if (!self || !_offline)
        co_return;
    _topics = std::move(saved);
    showTopics();
}

void TavoHelpPage::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _bar = new PageBar(QString(), this);
    layout->addWidget(_bar);
    connect(_bar, &PageBar::back, this, [this] { Navigator::closePage(this); });
    auto *page = new CardsPage;
    layout->addWidget(new HudBackground(page, this), 1);

    auto *askCard = page->add(new HudPanel);
    auto *askLayout = new QVBoxLayout(askCard);
    askLayout->setContentsMargins(kMargin + 4, kMargin, kMargin + 4, kMargin);
    askLayout->setSpacing(kMargin);
    auto *askRow = new Row(10);
    _question = new QLineEdit;
    _question->setObjectName(QStringLiteral("helpQuestion"));
    askRow->add(new FieldFrame(QString(), _question, Icon::Help), 1, Qt::AlignVCenter);
    _ask = makeButton(QString(), ButtonKind::Filled);
    _ask->setObjectName(QStringLiteral("helpAsk"));
    _spinner = new Spinner(Theme::colors().onAccent, 18, _ask);
    auto *spinnerLayout = new QHBoxLayout(_ask);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    spinnerLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    _spinner->hide();
    askRow->add(_ask, 0, Qt::AlignVCenter);
    askLayout->addWidget(askRow);
    _chatList = new Column(14);
    askLayout->addWidget(_chatList);
    connect(_question, &QLineEdit::returnPressed, this, [this] { sendQuestion(); });
    connect(_ask, &QPushButton::clicked, this, [this] { sendQuestion(); });

    // The note and the search share a block, so the hidden note leaves no gap.
    auto *searchBlock = page->add(new Column(10));
    _offlineNote =
        searchBlock->add(makeLabel(QString(), Theme::TextRole::Small, Theme::colors().error));
    _offlineNote->setFont(Theme::font(12.5, QFont::Normal));
    _offlineNote->hide();

    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("helpSearch"));
    _search->setClearButtonEnabled(true);
    searchBlock->add(new FieldFrame(QString(), _search, Icon::Search));
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _query = text;
        showTopics();
    });

    _topicList = page->add(new Column(10));

    auto *buttons = page->add(new FlowRow(10));
    _contact = buttons->add(makeButton(QString(), ButtonKind::Outlined));
    _center = buttons->add(makeButton(QString(), ButtonKind::Text));
    connect(_contact, &QPushButton::clicked, this, [this] { contact(); });
    connect(_center, &QPushButton::clicked, this,
            [this] { _openUrl(QUrl(_client.baseUrl() + QStringLiteral("/help/"))); });
    relabel();
}

void TavoHelpPage::relabel()
{
    _bar->setTitle(QStringLiteral("🛟 ") + rt("Help & support"));
    _question->setPlaceholderText(rt("Ask a question about this app"));
    _search->setPlaceholderText(rt("Search help"));
    if (!_sending)
        _ask->setText(rt("Ask"));
    _offlineNote->setText(rt(kOfflineText));
    _contact->setText(QStringLiteral("🎫  ") + rt("Contact support"));
    _center->setText(QStringLiteral("📚  ") + rt("Open the full Help Center"));
    showTopics();
}

QCoro::Task<> TavoHelpPage::load()
{
    QPointer self(this);
    auto reading = _client.saved();
    auto saved = co_await reading;
    if (!self)
        co_return;
    _topics = std::move(saved);
    showTopics();
    auto refreshing = _client.refresh();
    auto fresh = co_await refreshing;
    if (!self)
        co_return;
    _offline = !fresh;
    if (fresh)
        _topics = std::move(*fresh);
    _offlineNote->setVisible(_offline);
    showTopics();
}

std::vector<Json> TavoHelpPage::shownTopics() const
{
    auto shown = helpTopicsMatching(_topics, _query);
    if (_opened) {
        const auto opened = std::find_if(shown.begin(), shown.end(), [&](const Json &topic) {
            return fieldText(topic, "id") == *_opened;
        });
        if (opened != shown.end())
            std::rotate(shown.begin(), opened, opened + 1);
    }
    return shown;
}

void TavoHelpPage::showTopics()
{
    // Cards are made afresh; which are open comes from the opened topic and the taps since.
    for (auto *old : _topicList->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    const auto shown = shownTopics();
    for (const auto &topic : shown) {
        const QString id = fieldText(topic, "id");
        const bool open = _expanded.contains(id) || (_opened && id == *_opened);
        _topicList->add(new HelpTopicCard(topic, open, [this, id](bool nowOpen) {
            if (nowOpen)
                _expanded.insert(id);
            else
                _expanded.remove(id);
        }));
    }
    if (shown.empty() && !_topics.empty())
        _topicList->add(makeLabel(rt("No help topic matches your search."), Theme::TextRole::Body,
                                  Theme::colors().muted));
}

void TavoHelpPage::showChats()
{
    for (auto *old : _chatList->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    for (const auto &chat : _chats)
        _chatList->add(chatBlock(chat, this, [this](const QString &id) { openTopic(id); }));
    _chatList->setVisible(!_chats.empty());
}

void TavoHelpPage::showSending()
{
    _ask->setEnabled(!_sending);
    _ask->setText(_sending ? QString() : rt("Ask"));
    _spinner->setVisible(_sending);
}

void TavoHelpPage::openTopic(const QString &id)
{
    _opened = id;
    _expanded.clear();
    _query.clear();
    const QSignalBlocker quiet(_search);
    _search->clear();
    showTopics();
}

void TavoHelpPage::setQuery(const QString &query)
{
    _search->setText(query); // textChanged filters
}

QCoro::Task<> TavoHelpPage::sendQuestion()
{
    const QString question = _question->text().trimmed();
    if (question.isEmpty() || _sending)
        co_return;
    _chats.insert(_chats.begin(), Chat{question, std::nullopt, {}});
    _sending = true;
    _question->clear();
    showChats();
    showSending();
    QPointer self(this);
    auto posting = _client.post(QStringLiteral("ask"), Json{{"app", "astro"},
                                                            {"question", question.toStdString()},
                                                            {"lang", appLang().toStdString()}});
    const auto answer = co_await posting;
    if (!self)
        co_return;
    _sending = false;
    // The newest chat is the one this question made: questions go one at a time.
    Chat &chat = _chats.front();
    if (!answer) {
        chat.answer = rt(kOfflineText);
    } else if (JsonView(*answer).number("_status") == 429) {
        chat.answer = rt(kTooManyText);
    } else {
        chat.answer = JsonView(*answer).text("answer").remove(QStringLiteral("**"));
        for (const auto &source : JsonView(*answer).list("sources"))
            if (source.isObject())
                chat.sources.push_back(source.json());
    }
    showChats();
    showSending();
}

QCoro::Task<> TavoHelpPage::contact()
{
    QPointer self(this);
    auto asking = _askForm(this, _known ? _known() : TicketForm{});
    const auto form = co_await asking;
    if (!self || !form)
        co_return;
    const QString contactText = form->contact.trimmed();
    const QString message = form->message.trimmed();
    if (contactText.isEmpty() || message.isEmpty()) {
        showMessage(this, rt(kFormText));
        co_return;
    }
    auto posting =
        _client.post(QStringLiteral("ticket"), Json{{"app", "astro"},
                                                    {"name", form->name.trimmed().toStdString()},
                                                    {"contact", contactText.toStdString()},
                                                    {"message", message.toStdString()}});
    const auto answer = co_await posting;
    if (!self)
        co_return;
    const JsonView view = answer ? JsonView(*answer) : JsonView();
    if (answer && view.flag("ok"))
        showMessage(this,
                    rt("Thank you — we will reply on your phone or email. Ticket no.") + u' ' +
                        view.text("ticket_id"),
                    MessageBar::kDefaultMs * 2);
    else if (answer && view.number("_status") == 429)
        showMessage(this, rt(kTooManyText));
    else
        showMessage(this, rt(kNotSentText));
}

TavoHelpButton::TavoHelpButton(AppContext &context, QWidget *parent)
    : QToolButton(parent), _context(context)
{
    setObjectName(QStringLiteral("tavoHelpButton"));
    setText(QStringLiteral("🛟"));
    setFont(Theme::font(20, QFont::Normal));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(40, 40);
    setToolTip(rt("Help & support"));
    connect(&langNotifier(), &LangNotifier::changed, this,
            [this] { setToolTip(rt("Help & support")); });
    connect(this, &QToolButton::clicked, this,
            [this] { Navigator::openFrom(this, new TavoHelpPage(_context)); });
}
