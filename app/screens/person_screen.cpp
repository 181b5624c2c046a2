#include "screens/person_screen.h"

#include "api/astro_service.h"
#include "app_context.h"
#include "i18n/i18n.h"
#include "screens/kundli_view.h"
#include "theme.h"
#include "toolkit/hud_dialog.h"
#include "toolkit/navigator.h"
#include "ui/common.h"
#include "ui/hud.h"
#include "ui/person_form.h"
#include "ui/view.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

PersonScreen::PersonScreen(AppContext &context, QString id, QWidget *parent)
    : QWidget(parent), _context(context), _id(std::move(id)), _bar(new PageBar(QString(), this)),
      _body(new CardsPage(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _edit = makeIconButton(Icon::Edit, t("Edit"), _bar);
    _delete = makeIconButton(Icon::Delete, t("Delete"), _bar);
    _bar->addAction(_edit);
    _bar->addAction(_delete);
    layout->addWidget(_bar);
    layout->addWidget(new HudBackground(_body, this), 1);

    connect(_bar, &PageBar::back, this, [this] { leave(); });
    connect(_edit, &QToolButton::clicked, this, [this] { edit(); });
    connect(_delete, &QToolButton::clicked, this, [this] { confirmDelete(); });
    connect(&context.people(), &People::changed, this, [this] { refresh(); });
    // The server language is part of the reading's identity.
    connect(&langNotifier(), &LangNotifier::changed, this, [this] { refresh(); });
    refresh();
}

void PersonScreen::refresh()
{
    const auto person = _context.people().byId(_id);
    _bar->setVisible(bool(person));
    _body->setVisible(bool(person));
    if (!person)
        return;
    _bar->setTitle(person->name.isEmpty() ? t("Kundli") : person->name);
    for (auto [button, text] : {std::pair{_edit, "Edit"}, std::pair{_delete, "Delete"}}) {
        button->setToolTip(t(text));
        button->setAccessibleName(t(text));
    }

    AppContext &context = _context;
    AstroService &service = context.service();
    ReadingView::Loader load = [&service, p = *person] { return service.kundli(p); };
    ReadingView::Builder build = [&context, p = *person](const JsonView &data) -> QWidget * {
        return new KundliView(context, p, data);
    };
    const QString key = person->key() + engineLang();
    if (!_view) {
        _view = _body->add(new ReadingView(load, build, key));
        return;
    }
    _view->rebuild(load, build, key);
}

void PersonScreen::leave()
{
    Navigator::closePage(this);
}

QCoro::Task<> PersonScreen::edit()
{
    // Only the store is touched after the form: it outlives this screen.
    People &people = _context.people();
    const auto person = people.byId(_id);
    if (!person)
        co_return;
    const auto edited = co_await editPerson(people, this, person, QStringLiteral("Birth details"),
                                            kundliBirthTimeCheck(_context.service()));
    if (edited)
        co_await people.put(*edited);
}

QCoro::Task<> PersonScreen::confirmDelete()
{
    QPointer self(this);
    auto *dialog = new HudDialog(this, t("Delete this chart?"));
    dialog->body()->addWidget(
        makeLabel(t("Only the saved birth details are removed from this device."),
                  Theme::TextRole::Body, {}, dialog->panel()));
    auto *cancel = makeButton(t("Cancel"), ButtonKind::Text, {}, dialog->panel());
    auto *confirm = makeButton(t("Delete"), ButtonKind::Danger, {}, dialog->panel());
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(confirm);
    connect(cancel, &QPushButton::clicked, dialog, &HudDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &HudDialog::accept);
    const int answer = co_await dialog->run();
    if (!self || answer != HudDialog::Accepted)
        co_return;
    // Close the page first, so it never shows a person that is being removed.
    People &people = _context.people();
    const QString id = _id;
    leave();
    co_await people.remove(id);
}
