// The place picker with a long list of matches, rendered in English and Hindi at the window's
// default size and at a narrow one, with the list drawn where it opens over the form.
#include "i18n/i18n.h"
#include "platform/prefs_store.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "theme.h"
#include "ui/city_list.h"
#include "ui/person_form.h"
#include "ui/place_picker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using namespace testing_widgets;

// The engine's answer to "kan" in en: id and label.
const std::pair<const char *, const char *> kKanEn[] = {
    {"2335204", "Kano, Nigeria"},
    {"1267995", "Kanpur, State of Uttar Pradesh, India"},
    {"4393217", "Kansas City, Missouri, United States of America"},
    {"214481", "Kananga, Kasai-Central, DR Congo"},
    {"1860243", "Kanazawa, Ishikawa Prefecture, Japan"},
    {"1138336", "Kandahar, Afghanistan"},
    {"1268159", "Kanchipuram, Tamil Nadu, India"},
    {"2043572", "Kanggye, Chagang-do, North Korea"},
    {"4273837", "Kansas City, Kansas, United States of America"},
    {"1268715", "Kanchrapara, State of West Bengal, India"},
    {"2419992", "Kankan, Guinea"},
    {"1241622", "Kandy, Central, Sri Lanka"},
    {"2393693", "Kandi, Alibori Department, Benin"},
    {"1504682", "Kansk, Krasnoyarskiy, Russia"},
    {"1802171", "Kangding, Sichuan, China"},
    {"1860098", "Kanuma, Tochigi, Japan"},
    {"5989117", "Kanata, Ontario, Canada"},
    {"1175021", "Kandhkot, Sindh Province, Pakistan"},
    {"1860112", "Kanoya, Kagoshima Prefecture, Japan"},
    {"3526323", "Kanasín, Yucatán, Mexico"},
};

// The engine's answer to "kan" in hi: id and label.
const std::pair<const char *, const char *> kKanHi[] = {
    {"2335204", "Kano, नाइजीरिया"},
    {"1267995", "Kanpur, उत्तर प्रदेश, भारत"},
    {"4393217", "Kansas City, मिज़ूरी, संयुक्त राज्य अमेरिका"},
    {"214481", "Kananga, Kasai-Central, कांगो (डीआरसी)"},
    {"1860243", "Kanazawa, Ishikawa Prefecture, जापान"},
    {"1138336", "Kandahar, अफ़गानिस्तान"},
    {"1268159", "Kanchipuram, तमिल नाडु, भारत"},
    {"2043572", "Kanggye, Chagang-do, उत्तर कोरिया"},
    {"4273837", "Kansas City, केन्सास, संयुक्त राज्य अमेरिका"},
    {"1268715", "Kanchrapara, पश्चिम बंगाल, भारत"},
    {"2419992", "Kankan, गिनी"},
    {"1241622", "Kandy, मध्य प्रान्त, श्री लंका"},
    {"2393693", "Kandi, Alibori Department, बेनिन"},
    {"1504682", "Kansk, Krasnoyarskiy, रूस"},
    {"1802171", "Kangding, Sichuan, चीन"},
    {"1860098", "Kanuma, Tochigi, जापान"},
    {"5989117", "Kanata, ओण्टारियो, कनाडा"},
    {"1175021", "Kandhkot, सिंध, पाकिस्तान"},
    {"1860112", "Kanoya, Kagoshima Prefecture, जापान"},
    {"3526323", "Kanasín, Yucatán, मैक्सिको"},
};

struct Shot
{
    const char *lang;
    QSize size;
};

class PickerShots : public testing::TestWithParam<Shot>
{
protected:
    ~PickerShots() override
    {
        cities().reset();
        QCoro::waitFor(setLang(QStringLiteral("en")));
    }
    TestEnvironment env;
    std::unique_ptr<PrefsStore> prefs = env.makePrefs();
    People people{*prefs};
    QWidget window;
};

TEST_P(PickerShots, LongListOpensOverTheFormUncut)
{
    const Shot &shot = GetParam();
    const bool hindi = QByteArray(shot.lang) == "hi";
    Theme::ensureHudTheme();
    QFile catalog(catalogPath());
    if (catalog.open(QIODevice::ReadOnly))
        loadCatalog(catalog.readAll());
    QCoro::waitFor(setLang(QString::fromLatin1(shot.lang)));
    std::vector<Place> answer;
    for (const auto &[id, label] : hindi ? std::span(kKanHi) : std::span(kKanEn))
        answer.push_back(Place::atlasPlace(QString::fromUtf8(id), QString::fromUtf8(label), 0, 0,
                                           QStringLiteral("UTC")));
    cities().setSearch(&window,
                       [answer](QString) -> QCoro::Task<std::vector<Place>> { co_return answer; });
    window.resize(shot.size);
    window.show();
    const Place almora = Place::atlasPlace("1278974",
                                           hindi ? QStringLiteral("Almora, उत्तराखंड, भारत")
                                                 : QStringLiteral("Almora, Uttarakhand, India"),
                                           29.5971, 79.6591, "Asia/Kolkata");
    auto *form = new PersonForm(people, Person{"p", "Asha", "1990-01-05", "07:05", almora},
                                QStringLiteral("Birth details"), &window);
    form->resize(window.size());
    form->show();
    PlacePicker *picker = form->placePicker();
    window.activateWindow();
    picker->searchField()->setFocus();
    picker->searchField()->setText(QStringLiteral("kan"));
    QCoro::waitFor(picker->search(QStringLiteral("kan")));
    QApplication::processEvents();

    EXPECT_EQ(picker->combo()->currentText(), almora.label);
    EXPECT_EQ(picker->matches().size(), CityList::kMaxMatches);
    QWidget *popup = picker->completer()->popup();
    ASSERT_TRUE(popup->isVisible());
    // The list is as wide as the outlined field and short enough to open above or below it
    // on a low window. Offscreen, the screen is smaller than the window and moves the list, so
    // the picture draws it where a real screen has it: under the field.
    const QRect field(picker->searchField()->parentWidget()->mapTo(&window, QPoint(0, 0)),
                      picker->searchField()->parentWidget()->size());
    EXPECT_GE(popup->width(), field.width() - 2);
    EXPECT_LE(popup->height(), shot.size.height() / 2);

    QPixmap page = window.grab();
    {
        QPainter painter(&page);
        painter.drawPixmap(field.bottomLeft() + QPoint(0, 2), popup->grab());
    }
    const QString dir =
        QDir(QStringLiteral(RADER_BUILD_DIR)).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(dir);
    page.save(QDir(dir).filePath(QStringLiteral("place_picker_%1_%2x%3.png")
                                     .arg(QString::fromLatin1(shot.lang))
                                     .arg(shot.size.width())
                                     .arg(shot.size.height())));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PickerShots,
                         testing::Values(Shot{"en", QSize(1280, 720)}, Shot{"en", QSize(600, 900)},
                                         Shot{"hi", QSize(1280, 720)},
                                         Shot{"hi", QSize(600, 900)}));

} // namespace
