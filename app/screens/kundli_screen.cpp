#include "screens/kundli_screen.h"

#include "app_context.h"
#include "i18n/i18n.h"
#include "screens/person_screen.h"
#include "store/person.h"
#include "toolkit/navigator.h"
#include "ui/avatar.h"
#include "ui/common.h"
#include "ui/dates.h"
#include "ui/person_form.h"
#include "ui/tap_row.h"
#include "ui/view.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char *kCardsDisclaimer =
    "Your birth details stay on this device; they are sent only to calculate the chart.";

} // namespace

KundliScreen::KundliScreen(AppContext &context, QWidget *parent)
    : QWidget(parent), _context(context)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    buildPage();
    connect(&context.people(), &People::changed, this, [this] { rebuild(); });
    // Every text of the page is the program's own: build it again in the new language.
    connect(&langNotifier(), &LangNotifier::changed, this, [this] { buildPage(); });
}

void KundliScreen::buildPage()
{
    if (_page) {
        layout()->removeWidget(_page);
        _page->hide();
        _page->deleteLater();
    }
    auto *page = new CardsPage(this);
    _page = page;
    layout()->addWidget(page);
    auto *add = makeButton(t("Add"), ButtonKind::Filled, Icon::Plus);
    connect(add, &QPushButton::clicked, this, [this] { this->add(); });
    auto *card = page->add(new SectionCard(t("My charts"), Icon::People, add));
    _list = card->add(new Column(10));
    page->add(new Disclaimer(QString::fromUtf8(kCardsDisclaimer)));
    rebuild();
}

void KundliScreen::rebuild()
{
    _rows.clear();
    while (QLayoutItem *item = _list->layout()->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const auto &people = _context.people().list();
    if (people.empty()) {
        _list->add(new EmptyState(
            Icon::Sparkle,
            t("Add your birth details to see your Kundli — your chart, planets, dasha and "
              "remedies."),
            _list));
        return;
    }
    for (const Person &person : people) {
        const QString subtitle = fmtDob(person.dob) + QStringLiteral(" · ") + person.tob +
                                 QStringLiteral(" · ") + person.place.label;
        auto *row =
            new TapRow(new Avatar(person.name), person.name.isEmpty() ? t("Unnamed") : person.name,
                       subtitle, true, _list);
        const QString id = person.id;
        connect(row, &TapRow::tapped, this, [this, id] { openPerson(id); });
        _list->add(row);
        _rows.push_back(row);
    }
}

QCoro::Task<> KundliScreen::add()
{
    // Only the store is touched after the form: it outlives this screen.
    People &people = _context.people();
    const auto person =
        co_await editPerson(people, this, std::nullopt, QStringLiteral("New chart"),
                            kundliBirthTimeCheck(_context.service()));
    if (person)
        co_await people.put(*person);
}

void KundliScreen::openPerson(const QString &id)
{
    Navigator::openFrom(this, new PersonScreen(_context, id));
}
