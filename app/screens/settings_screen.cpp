#include "screens/settings_screen.h"

#include "app_context.h"
#include "i18n/i18n.h"
#include "theme.h"
#include "toolkit/navigator.h"
#include "toolkit/segmented_button.h"
#include "ui/common.h"
#include "ui/hud.h"
#include "ui/view.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

struct Option
{
    const char *value;
    const char *label;
};

struct Setting
{
    const char *title;
    const char *help;
    QString CalcProfile::*field;
    std::vector<Option> options;
};

const std::vector<Setting> &settings()
{
    static const std::vector<Setting> all = {
        {"Ayanamsa",
         "The offset of the sidereal zodiac; Lahiri is India's official standard.",
         &CalcProfile::ayanamsa,
         {{"lahiri", "Lahiri"},
          {"raman", "Raman"},
          {"kp", "KP"},
          {"chitrapaksha", "True Chitrapaksha"}}},
        {"Lunar node",
         "Rahu and Ketu at their mean or true place.",
         &CalcProfile::node,
         {{"mean", "mean node"}, {"true", "true node"}}},
        {"Sunrise",
         "When the day starts: the Sun's centre (almanacs) or its upper limb with refraction.",
         &CalcProfile::sunrise,
         {{"centre", "Sun's centre at the horizon"}, {"limb", "Sun's upper limb with refraction"}}},
        {"Dasha year",
         "Days in one year of the dasha periods.",
         &CalcProfile::dashaYear,
         {{"365.25", "365.25 days"}, {"360", "360 days"}}},
        {"Chart style",
         "How every chart is drawn, on screen and in PDFs.",
         &CalcProfile::chartStyle,
         {{"south", "South Indian"}, {"north", "North Indian"}, {"east", "East Indian"}}},
    };
    return all;
}

} // namespace

SettingsScreen::SettingsScreen(AppContext &context, QWidget *parent)
    : QWidget(parent), _context(context)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new PageBar(t("Settings"), this);
    layout->addWidget(bar);
    auto *page = new CardsPage;
    layout->addWidget(new HudBackground(page, this), 1);
    connect(bar, &PageBar::back, this, [this] { Navigator::closePage(this); });

    auto *head = page->add(new SectionCard(t("Calculation profile"), Icon::Info));
    _line = head->add(makeLabel(QString(), Theme::TextRole::BodyMedium, Theme::colors().accent));
    head->add(makeLabel(t("Sent with every reading and PDF, and printed under each."),
                        Theme::TextRole::Small, Theme::colors().muted));

    for (const Setting &setting : settings()) {
        auto *card = page->add(new SectionCard(t(setting.title), Icon::Star));
        card->add(makeLabel(t(setting.help), Theme::TextRole::Small, Theme::colors().muted));
        auto *chips = card->add(new FlowRow(8));
        chips->setContentsMargins(0, 8, 0, 0);
        for (const Option &option : setting.options) {
            auto *chip = chips->add(new ChoiceChip(t(option.label)));
            const QString value = QString::fromLatin1(option.value);
            _choices.push_back({setting.field, value, chip});
            _chips.push_back(chip);
            connect(chip, &QAbstractButton::clicked, this,
                    [this, field = setting.field, value] { choose(field, value); });
        }
    }
    refresh();
}

QString SettingsScreen::profileText() const
{
    return _line->text();
}

void SettingsScreen::choose(QString CalcProfile::*field, const QString &value)
{
    CalcProfile profile = _context.service().profile();
    profile.*field = value;
    _context.service().setProfile(profile); // saved in the background
    refresh();
}

void SettingsScreen::refresh()
{
    const CalcProfile &profile = _context.service().profile();
    for (const Choice &choice : _choices)
        choice.chip->setChecked(profile.*(choice.field) == choice.value);
    _line->setText(profile.label());
}
