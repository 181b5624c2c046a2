#include "ui/report_page.h"

#include "i18n/i18n.h"
#include "toolkit/navigator.h"
#include "ui/common.h"
#include "ui/hud.h"

#include <QVBoxLayout>

ReportPage::ReportPage(const char *englishTitle, QString name, ReadingView::Loader load,
                       ReadingView::Builder build, QString reloadKey,
                       const char *englishDisclaimer, QWidget *parent)
    : QWidget(parent), _title(englishTitle), _name(std::move(name)), _load(std::move(load)),
      _build(std::move(build)), _key(std::move(reloadKey)), _bar(new PageBar(QString(), this)),
      _body(new CardsPage(this)),
      _view(new ReadingView(_load, _build, _key + engineLang()))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_bar);
    layout->addWidget(new HudBackground(_body, this), 1);
    _body->add(_view);
    _body->add(new Disclaimer(QString::fromUtf8(englishDisclaimer)));
    connect(_bar, &PageBar::back, this, [this] { Navigator::closePage(this); });
    connect(&langNotifier(), &LangNotifier::changed, this, [this] { refresh(); });
    refresh();
}

void ReportPage::refresh()
{
    _bar->setTitle(_name.isEmpty() ? t(QString::fromUtf8(_title))
                                   : t(QString::fromUtf8(_title)) + QStringLiteral(" · ") + _name);
    _view->rebuild(_load, _build, _key + engineLang());
}
