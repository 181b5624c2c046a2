#include "screens/consult_dialogs.h"

#include "i18n/i18n.h"
#include "theme.h"
#include "toolkit/bottom_sheet.h"
#include "toolkit/field_frame.h"
#include "toolkit/hud_dialog.h"
#include "toolkit/segmented_button.h"
#include "ui/common.h"
#include "ui/consult_format.h"
#include "ui/dates.h"
#include "ui/person_form.h"
#include "ui/tap_row.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <memory>

namespace {

QString placeLabel(const Place &place)
{
    return place.label.isEmpty() ? place.city : place.label;
}

QLabel *boldLabel(const QString &text, const QColor &color)
{
    auto *label = makeLabel(text, Theme::TextRole::BodyMedium, color);
    QFont font = label->font();
    font.setWeight(QFont::Bold);
    label->setFont(font);
    return label;
}

} // namespace

QCoro::Task<std::optional<StartChoice>> askToStart(QWidget *parent, Json astrologerJson,
                                                   double balance, std::vector<Person> people)
{
    const JsonView astrologer(astrologerJson);
    const double rate = astrologer.number("rate").value_or(0);
    auto *dialog = new HudDialog(parent, astrologer.text("name"));
    auto *panel = dialog->panel();
    dialog->body()->addWidget(makeLabel(
        t("Charged per minute from your wallet") + QStringLiteral(": ") + rupees(rate) +
            QLatin1Char('/') + t("min") + QLatin1Char('\n') + t("Your balance") +
            QStringLiteral(": ") + rupees(balance) + QStringLiteral(" (") +
            minutesFor(balance, rate) + QLatin1Char(' ') + t("min") + QStringLiteral(")\n\n") +
            t("The chat ends by itself when the balance runs out. End it any time with \"End\"."),
        Theme::TextRole::Body, {}, panel));
    auto *share = new QComboBox;
    for (const Person &person : people) {
        const QString entry = (person.name.isEmpty() ? t("Me") : person.name) +
                              QStringLiteral(" · ") + fmtDob(person.dob);
        share->addItem(panel->fontMetrics().elidedText(entry, Qt::ElideRight, 340));
    }
    share->addItem(t("Don't share"));
    share->setCurrentIndex(0);
    // The dialog and its fields are gone once its result arrives.
    auto chosen = std::make_shared<int>(0);
    QObject::connect(share, &QComboBox::currentIndexChanged, share,
                     [chosen](int index) { *chosen = index; });
    // A plain themed drop-down keeps its arrow, which says the choice can change.
    dialog->body()->addSpacing(6);
    dialog->body()->addWidget(makeLabel(t("Share birth details with the astrologer"),
                                        Theme::TextRole::Small, Theme::colors().muted, panel));
    dialog->body()->addWidget(share);
    addDialogActions(dialog, t("Cancel"), t("Start consultation"));
    auto running = dialog->run();
    if (co_await running != HudDialog::Accepted)
        co_return std::nullopt;
    StartChoice choice;
    if (*chosen >= 0 && *chosen < int(people.size()))
        choice.shared = people[std::size_t(*chosen)];
    co_return choice;
}

QCoro::Task<std::optional<double>> askTopupAmount(QWidget *parent)
{
    auto *dialog = new HudDialog(parent, t("Add money"));
    auto *panel = dialog->panel();
    auto *amount = new QLineEdit(QStringLiteral("200"));
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *chips = new FlowRow(8, panel);
    QList<ChoiceChip *> presets;
    for (const int preset : {100, 200, 500, 1000}) {
        auto *chip = chips->add(new ChoiceChip(QStringLiteral("₹") + QString::number(preset)));
        chip->setProperty("amount", preset);
        presets << chip;
        QObject::connect(chip, &ChoiceChip::clicked, amount,
                         [amount, preset] { amount->setText(QString::number(preset)); });
    }
    // One chip at most shows as chosen: the one of the amount in the field.
    const auto mark = [presets](const QString &text) {
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        for (auto *chip : presets)
            chip->setChecked(ok && chip->property("amount").toDouble() == value);
    };
    mark(amount->text());
    dialog->body()->addWidget(chips);
    auto *field = new Row(8, panel);
    field->add(makeLabel(QStringLiteral("₹"), Theme::TextRole::MediumTitle), 0, Qt::AlignVCenter);
    field->add(new FieldFrame(t("Amount"), amount), 1);
    dialog->body()->addSpacing(6);
    dialog->body()->addWidget(field);
    auto typed = std::make_shared<QString>(amount->text());
    QObject::connect(amount, &QLineEdit::textChanged, amount, [typed, mark](const QString &text) {
        *typed = text;
        mark(text);
    });
    QObject::connect(amount, &QLineEdit::returnPressed, dialog, &HudDialog::accept);
    addDialogActions(dialog, t("Cancel"), t("Continue"));
    auto running = dialog->run();
    if (co_await running != HudDialog::Accepted)
        co_return std::nullopt;
    bool ok = false;
    const double value = typed->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        co_return std::nullopt;
    co_return value;
}

QCoro::Task<std::optional<Person>> askBuyer(QWidget *parent, People &people, Json offerJson,
                                            double balance)
{
    const JsonView offer(offerJson);
    auto chosen = std::make_shared<std::optional<Person>>();
    if (!people.list().empty())
        *chosen = people.list().front();

    auto *dialog = new HudDialog(parent, offer.text("title"));
    auto *panel = dialog->panel();
    dialog->body()->addWidget(makeLabel(t("Price") + QStringLiteral(": ") + rupees(offer["price"]) +
                                            QStringLiteral(" · ") + t("Your balance") +
                                            QStringLiteral(": ") + rupees(balance),
                                        Theme::TextRole::Body, {}, panel));
    dialog->body()->addWidget(
        makeLabel(t("For whom?").toUpper(), Theme::TextRole::MediumLabel, {}, panel));
    auto *rows = new Column(6, panel);
    dialog->body()->addWidget(rows);
    auto *newDetails = makeButton(t("New details"), ButtonKind::Text, Icon::Plus, panel);
    auto *row = new Row(0, panel);
    row->add(newDetails);
    row->addStretch();
    dialog->body()->addWidget(row);
    auto *confirm =
        addDialogActions(dialog, t("Cancel"), t("Buy") + QLatin1Char(' ') + rupees(offer["price"]));

    // One radio row per saved person; rebuilt when "New details" adds one.
    auto fill = std::make_shared<std::function<void()>>();
    *fill = [rows, confirm, chosen, &people, weak = std::weak_ptr(fill)] {
        for (auto *old : rows->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            old->deleteLater();
        for (const Person &person : people.list()) {
            auto *mark = new QRadioButton;
            mark->setChecked(*chosen && (*chosen)->id == person.id);
            mark->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto *tap = rows->add(new TapRow(
                mark, person.name.isEmpty() ? t("Unnamed") : person.name,
                fmtDob(person.dob) + QStringLiteral(" · ") + placeLabel(person.place), false));
            QObject::connect(tap, &TapRow::tapped, rows, [chosen, person, weak] {
                *chosen = person;
                if (auto again = weak.lock())
                    (*again)();
            });
        }
        confirm->setEnabled(chosen->has_value());
    };
    (*fill)();
    QObject::connect(newDetails, &QPushButton::clicked, dialog,
                     [parent, dialog, chosen, fill, &people] {
                         // The form is a page under the dialog's layer: the dialog steps aside
                         // meanwhile.
                         QPointer<HudDialog> shown(dialog);
                         dialog->hide();
                         [](QPointer<HudDialog> shown, QWidget *parent, People &people,
                            std::shared_ptr<std::optional<Person>> chosen,
                            std::shared_ptr<std::function<void()>> fill) -> QCoro::Task<> {
                             auto editing = editPerson(people, parent);
                             const std::optional<Person> person = co_await editing;
                             if (person) {
                                 auto storing = people.put(*person);
                                 co_await storing;
                                 *chosen = person;
                             }
                             if (shown) {
                                 (*fill)();
                                 shown->show();
                                 shown->raise();
                             }
                         }(shown, parent, people, chosen, fill);
                     });
    auto running = dialog->run();
    if (co_await running != HudDialog::Accepted)
        co_return std::nullopt;
    co_return *chosen;
}

QCoro::Task<> showWalletHistory(QWidget *parent, Json answer)
{
    const auto &c = Theme::colors();
    auto *sheet = new BottomSheet(parent, 20);
    auto *header = new Row(8);
    header->add(makeLabel(t("Wallet history"), Theme::TextRole::MediumTitle), 1, Qt::AlignVCenter);
    auto *close = header->add(makeIconButton(Icon::Close, t("Close")));
    QObject::connect(close, &QToolButton::clicked, sheet, &BottomSheet::close);
    sheet->body()->addWidget(header);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 4, 8, 4);
    rows->setSpacing(12);
    const auto txns = JsonView(answer).list("txns");
    if (txns.empty())
        rows->addWidget(makeLabel(t("Nothing yet."), Theme::TextRole::Body, c.muted));
    for (const auto &txn : txns) {
        const QString kind = txn.text("kind");
        QString title = kind == QLatin1String("topup")     ? t("Added")
                        : kind == QLatin1String("consult") ? t("Consultation")
                        : kind == QLatin1String("report")  ? t("Report")
                                                           : kind;
        if (txn.has("ref") && !txn["ref"].isNull())
            title += QStringLiteral(" · ") + txn.text("ref");
        const double amount = txn.number("amount").value_or(0);
        auto *row = new Row(10);
        auto *text = row->add(new Column(0), 1);
        text->add(makeLabel(title, Theme::TextRole::BodyMedium));
        text->add(makeLabel(fmtIst(txn.text("at")), Theme::TextRole::Small, c.muted));
        row->add(boldLabel((amount >= 0 ? QStringLiteral("+") : QString()) + rupees(txn["amount"]),
                           amount >= 0 ? c.good : c.caution),
                 0, Qt::AlignVCenter);
        rows->addWidget(row);
    }
    rows->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    // The sheet's own surface shows through, as under every other sheet's content.
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    scroll->setMinimumHeight(int(parent->window()->height() * 0.6) - 120);
    sheet->body()->addWidget(scroll, 1);
    auto running = sheet->run();
    co_await running;
}
