#include "screens/chat_screen.h"

#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "store/session.h"
#include "theme.h"
#include "toolkit/hud_dialog.h"
#include "toolkit/message_bar.h"
#include "ui/common.h"
#include "ui/consult_format.h"
#include "ui/hud.h"
#include "ui/star_rating.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Exactly JSON false: an absent field says nothing about the astrologer.
bool saysNo(const JsonView &view, std::string_view key)
{
    return view.has(key) && view[key].json() == Json(false);
}

QLabel *noteLabel(const QColor &tint)
{
    const auto &c = Theme::colors();
    auto *label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Theme::over(tint, 0.18, c.page));
    palette.setColor(QPalette::WindowText, c.onSurface);
    label->setPalette(palette);
    label->setContentsMargins(12, 8, 12, 8);
    label->hide();
    return label;
}

} // namespace

ChatScreen::ChatScreen(AppContext &context, qint64 consultId, QWidget *parent)
    : ConsultChat(context, consultId, parent), _banner(noteLabel(Theme::colors().caution)),
      _awayNote(noteLabel(Theme::colors().secondary))
{
    _banner->setObjectName(QStringLiteral("banner"));
    _awayNote->setObjectName(QStringLiteral("away"));
    notes()->addWidget(_awayNote);
    notes()->addWidget(_banner);
    setPlaceholder(t("Type your message"));
    start();
}

QCoro::Task<Json> ChatScreen::fetch(qint64 after)
{
    return context().service().consult(consultId(), after);
}

QCoro::Task<Json> ChatScreen::post(QString text, qint64 after)
{
    return context().service().send(consultId(), std::move(text), after);
}

QCoro::Task<Json> ChatScreen::finish()
{
    return context().service().endConsult(consultId());
}

bool ChatScreen::isMine(const JsonView &message) const
{
    return message.text("sender") == QLatin1String("user");
}

QString ChatScreen::titleText() const
{
    const QString name = JsonView(consult())["astrologer"].text("name");
    return name.isEmpty() ? t("Consultation") : name;
}

QString ChatScreen::billText() const
{
    const JsonView c(consult());
    return c.text("minutes") + QLatin1Char(' ') + t("min") + QStringLiteral(" · ") +
           rupees(c["cost"]) + QStringLiteral(" · ") + rupees(c["rate"]) + QLatin1Char('/') +
           t("min");
}

QString ChatScreen::emptyHint() const
{
    return t("Say Namaste and share your question — your birth details help the astrologer.");
}

QString ChatScreen::chargedText() const
{
    return t("You will be charged for");
}

std::optional<int> ChatScreen::bannerMinutes() const
{
    const JsonView c(consult());
    if (!isActive())
        return std::nullopt;
    const double left = c.number("allowed_min").value_or(99) - c.number("minutes").value_or(0);
    if (left > 2)
        return std::nullopt;
    return std::clamp(int(std::floor(left)), 0, 99);
}

void ChatScreen::taken(const JsonView &answer)
{
    const JsonView c = answer["consult"];
    if (!c.isObject())
        return;
    context().session().setBalance(c.number("balance"));
    // A consultation left as a message waits for the astrologer anyway: no note then.
    _away = isActive() && c.text("state") != QLatin1String("waiting") &&
            (saysNo(c, "astrologer_present") || saysNo(answer, "astrologer_present") ||
             saysNo(c["astrologer"], "online"));
}

void ChatScreen::refreshNotes()
{
    _awayNote->setVisible(_away && isActive());
    _awayNote->setText(t("The astrologer went offline — billing is paused until they are back."));
    const auto left = bannerMinutes();
    _banner->setVisible(left.has_value());
    if (left)
        // One sentence for the translators: word order around the number differs by language.
        _banner->setText(
            t("About %1 min left in your wallet — the chat ends when it runs out.").arg(*left));
}

std::string ChatScreen::summaryKey() const
{
    const JsonView c(consult());
    return (c.text("minutes") + '|' + c.text("cost") + '|' + c.text("balance") + '|' +
            c.text("rating"))
        .toStdString();
}

QWidget *ChatScreen::summary()
{
    const auto &c = Theme::colors();
    const JsonView consult(this->consult());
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
        layout->addWidget(
            makeLabel(t("Your rating") + QStringLiteral(": ") +
                          QString(std::max(0, int(std::floor(*rating))), QChar(0x2605)),
                      Theme::TextRole::BodyMedium, c.caution));
    }
    return card;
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
        auto rating = context().service().rate(consultId(), *stars, typed->trimmed());
        const Json rated = co_await rating;
        if (!self)
            co_return;
        take(rated);
        showMessage(this, t("Thanks for your feedback"));
    } catch (...) {
        // the summary keeps offering the rating
    }
}
