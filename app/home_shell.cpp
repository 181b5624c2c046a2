#include "home_shell.h"

#include "family/tavo_apps_page.h"
#include "i18n/i18n.h"
#include "screens/horoscope_screen.h"
#include "screens/kundli_screen.h"
#include "screens/medini_screen.h"
#include "screens/milan_screen.h"
#include "screens/panchang_screen.h"
#include "screens/settings_screen.h"
#include "screens/consult_screen.h"
#include "screens/login_screen.h"
#include "screens/tab_placeholder.h"
#include "store/session.h"
#include "theme.h"
#include "toolkit/elided_label.h"
#include "toolkit/hud_menu.h"
#include "toolkit/nav_strip.h"
#include "toolkit/navigator.h"
#include "ui/common.h"
#include "ui/hud.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// The title bar: bar colour with the accent hairline underneath.
class TitleBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintTitleBar(p, rect());
    }
};

class VerticalLine : public QWidget
{
public:
    explicit VerticalLine(QWidget *parent) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Theme::colors().line);
    }
};

QToolButton *makeBarButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(22, 22));
    button->setMinimumHeight(40);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, Theme::colors().onSurface);
    button->setPalette(palette);
    return button;
}

} // namespace

const std::vector<TabInfo> &tabTable()
{
    static const std::vector<TabInfo> tabs = {
        {"panchang", "Panchang", Icon::Sun},  {"kundli", "Kundli", Icon::Grid},
        {"milan", "Matching", Icon::Heart},   {"horoscope", "Horoscope", Icon::Stars},
        {"medini", "World sky", Icon::Globe}, {"consult", "Consult", Icon::Speaker},
    };
    return tabs;
}

QWidget *buildTabScreen(int index, AppContext &context)
{
    if (index == 0)
        return new PanchangScreen(context);
    if (index == 1)
        return new KundliScreen(context);
    if (index == 2)
        return new MilanScreen(context);
    if (index == 3)
        return new HoroscopeScreen(context);
    if (index == 4)
        return new MediniScreen(context);
    if (index == 5)
        return new ConsultScreen(context);
    const TabInfo &tab = tabTable().at(std::size_t(index));
    return new TabPlaceholder(tab.label, tab.icon);
}

HomeShell::HomeShell(AppContext &context, QWidget *parent)
    : QWidget(parent), _context(context), _title(new ElidedLabel(this)),
      _language(makeBarButton(this)), _account(makeBarButton(this)),
      _rail(new NavStrip(NavStrip::Mode::Rail, this)), _divider(new VerticalLine(this)),
      _bar(new NavStrip(NavStrip::Mode::Bar, this)), _tabs(new QStackedWidget(this))
{
    const auto &c = Theme::colors();

    auto *titleBar = new TitleBar(this);
    titleBar->setFixedHeight(60);
    auto *titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(18, 0, 12, 1);
    titleRow->setSpacing(10);
    auto *moon = new QLabel(titleBar);
    moon->setPixmap(makeIcon(Icon::Moon, c.accent, 24).pixmap(24, 24));
    titleRow->addWidget(moon);
    QFont titleFont = _title->font();
    titleFont.setPointSizeF(19 * 0.75);
    titleFont.setWeight(QFont::ExtraBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    _title->setFont(titleFont);
    QPalette titlePalette = _title->palette();
    titlePalette.setColor(QPalette::WindowText, c.onSurface);
    _title->setPalette(titlePalette);
    titleRow->addWidget(_title, 1);
    titleRow->addWidget(new TavoAppsButton(context, titleBar));

    _language->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _language->setIcon(makeIcon(Icon::Translate, c.onSurface, 22));
    QFont shortFont = _language->font();
    shortFont.setPointSizeF(12 * 0.75);
    shortFont.setWeight(QFont::DemiBold);
    _language->setFont(shortFont);
    _language->setMenu(new HudMenu(_language));
    titleRow->addWidget(_language);
    _account->setMenu(new HudMenu(_account));
    titleRow->addWidget(_account);

    // Empty stand-ins keep the indices; only the shown tab is built before the first frame.
    _built.assign(tabTable().size(), false);
    for (std::size_t i = 0; i < tabTable().size(); ++i)
        _tabs->addWidget(new QWidget(_tabs));
    ensureTab(_selected);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(titleBar, 0, 0, 1, 3);
    grid->addWidget(_rail, 1, 0);
    grid->addWidget(_divider, 1, 1);
    grid->addWidget(new HudBackground(_tabs, this), 1, 2);
    grid->addWidget(_bar, 2, 0, 1, 3);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(2, 1);

    QList<NavItem> items;
    for (const auto &tab : tabTable())
        items << NavItem{tab.icon, QString()};
    for (auto *strip : {_rail, _bar}) {
        strip->setItems(items);
        connect(strip, &NavStrip::activated, this, &HomeShell::selectTab);
    }
    connect(&langNotifier(), &LangNotifier::changed, this, [this] { retranslate(); });
    connect(&context.session(), &Session::changed, this, [this] { rebuildAccountMenu(); });
    connect(_language->menu(), &QMenu::aboutToShow, this, [this] { rebuildLanguageMenu(); });

    retranslate();
    applyWidth(width());
}

void HomeShell::selectTab(int index)
{
    if (index < 0 || index >= int(tabTable().size()))
        return;
    _selected = index;
    ensureTab(index);
    _tabs->setCurrentIndex(index);
    _rail->setSelected(index);
    _bar->setSelected(index);
    _title->setFullText(titleText());
    emit tabChanged(index);
}

QString HomeShell::titleText() const
{
    const QString name = t("Rader");
    if (!_wide)
        return name;
    return name + QStringLiteral(" · ") + t(tabTable().at(std::size_t(_selected)).label);
}

QWidget *HomeShell::tabScreen(int index)
{
    if (index < 0 || index >= int(_built.size()))
        return nullptr;
    ensureTab(index);
    return _tabs->widget(index);
}

void HomeShell::ensureTab(int index)
{
    if (_built.at(std::size_t(index)))
        return;
    _built[std::size_t(index)] = true;
    QWidget *standIn = _tabs->widget(index);
    const int current = _tabs->currentIndex();
    _tabs->insertWidget(index, buildTabScreen(index, _context));
    _tabs->removeWidget(standIn);
    delete standIn;
    _tabs->setCurrentIndex(current);
}

void HomeShell::buildRemainingTabs()
{
    for (int i = 0; i < int(_built.size()); ++i)
        ensureTab(i);
}

void HomeShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
}

void HomeShell::applyWidth(int width)
{
    _wide = width >= kWideFrom;
    _rail->setVisible(_wide);
    _divider->setVisible(_wide);
    _bar->setVisible(!_wide);
    _bar->setShowAllLabels(width >= kAllLabelsFrom);
    _title->setFullText(titleText());
}

void HomeShell::retranslate()
{
    QStringList labels;
    for (const auto &tab : tabTable())
        labels << t(tab.label);
    _rail->setLabels(labels);
    _bar->setLabels(labels);
    _title->setFullText(titleText());
    _language->setToolTip(t("Language"));
    _language->setText(shortLabelOf(appLang()));
    _account->setToolTip(t("Account"));
    rebuildLanguageMenu();
    rebuildAccountMenu();
}

void HomeShell::rebuildLanguageMenu()
{
    QMenu *menu = _language->menu();
    menu->clear();
    const QIcon check = makeIcon(Icon::Check, Theme::colors().accent, 16);
    QPixmap blankPixmap(16, 16);
    blankPixmap.fill(Qt::transparent);
    const QIcon blank(blankPixmap);
    for (const auto &language : languages()) {
        QAction *action =
            menu->addAction(language.code == appLang() ? check : blank, language.name);
        action->setData(language.code);
        connect(action, &QAction::triggered, this, [code = language.code] { setLang(code); });
    }
    menu->addSeparator();
    QAction *settings = menu->addAction(blank, t("Settings"));
    settings->setData(QStringLiteral("settings"));
    connect(settings, &QAction::triggered, this,
            [this] { Navigator::openFrom(this, new SettingsScreen(_context)); });
}

void HomeShell::rebuildAccountMenu()
{
    Session &session = _context.session();
    const auto &c = Theme::colors();
    _account->setIcon(
        makeIcon(session.isSignedIn() ? Icon::Account : Icon::Login, c.onSurface, 22));
    QMenu *menu = _account->menu();
    menu->clear();
    if (!session.isSignedIn()) {
        QAction *signIn = menu->addAction(t("Sign in"));
        signIn->setData(QStringLiteral("in"));
        connect(signIn, &QAction::triggered, this, [this] { ::signIn(_context, this); });
        return;
    }
    QAction *who =
        menu->addAction(session.name() + QStringLiteral(" · ₹") + wholeRupees(session.balance()));
    who->setEnabled(false);
    QAction *signOut = menu->addAction(t("Sign out"));
    signOut->setData(QStringLiteral("out"));
    connect(signOut, &QAction::triggered, this, [this] { _context.session().logout(); });
}
