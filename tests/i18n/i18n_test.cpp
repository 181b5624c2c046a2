#include "i18n/i18n.h"
#include "support/test_app.h"

#include <QCoroTask>
#include <QFile>

#include <gtest/gtest.h>

namespace {
class Lang : public testing::Test
{
protected:
    void SetUp() override
    {
        loadCatalog(R"({"hi": {"Panchang": "पंचांग", "Apps": "कैटलॉग ऐप्स"},
                         "sa": {"Apps": "अनुप्रयोगाः"}})");
    }
    void TearDown() override
    {
        setLangStore(nullptr);
        QCoro::waitFor(setLang("en"));
    }
};
} // namespace

TEST_F(Lang, EmptyTextStaysEmptyInEveryLanguage)
{
    for (const auto &language : languages()) {
        QCoro::waitFor(setLang(language.code));
        EXPECT_EQ(t(""), "") << language.code.toStdString();
    }
}

TEST_F(Lang, LooksUpTheCurrentLanguageWithEnglishAsTheOnlyFallback)
{
    QCoro::waitFor(setLang("hi"));
    EXPECT_EQ(t("Panchang"), "पंचांग");
    EXPECT_EQ(t("Kundli"), "Kundli");
    QCoro::waitFor(setLang("mr")); // the catalog has no Marathi at all
    EXPECT_EQ(t("Panchang"), "Panchang");
    loadCatalog("not json");
    QCoro::waitFor(setLang("hi"));
    EXPECT_EQ(t("Panchang"), "Panchang");
}

TEST_F(Lang, CatalogValuesOfAnyTypeBecomeText)
{
    loadCatalog(R"({"hi": {"Five": 5, "Yes": true}})");
    QCoro::waitFor(setLang("hi"));
    EXPECT_EQ(t("Five"), "5");
    EXPECT_EQ(t("Yes"), "true");
    loadCatalog(R"({"hi": {"Five": "5"}, "mr": "not an object"})");
    EXPECT_EQ(t("Five"), "Five"); // a malformed catalog is dropped whole
}

TEST_F(Lang, UnknownCodeSwitchesToEnglishAndSavesIt)
{
    TestEnvironment env;
    auto prefs = env.makePrefs();
    setLangStore(prefs.get());
    QCoro::waitFor(setLang("hi"));
    QCoro::waitFor(setLang("xx"));
    EXPECT_EQ(appLang(), "en");
    EXPECT_EQ(QCoro::waitFor(prefs->getString("app_lang")), QString("en"));
}

TEST_F(Lang, InitAppliesOnlyAValidSavedCode)
{
    TestEnvironment env;
    auto prefs = env.makePrefs();
    QCoro::waitFor(prefs->setString("app_lang", "ta"));
    QCoro::waitFor(initI18n(prefs.get()));
    EXPECT_EQ(appLang(), "ta");
    EXPECT_EQ(engineLang(), "en"); // the server speaks only English and Hindi

    QCoro::waitFor(setLang("en"));
    QCoro::waitFor(prefs->setString("app_lang", "klingon"));
    QCoro::waitFor(initI18n(prefs.get()));
    EXPECT_EQ(appLang(), "en");
}

TEST_F(Lang, SuiteTableCoversTwelveLanguagesAndFallsBackForTheRest)
{
    QCoro::waitFor(setLang("hi"));
    EXPECT_EQ(rt("Apps"), "ऐप्स"); // the built-in table wins over the catalog
    EXPECT_EQ(engineLang(), "hi");
    QCoro::waitFor(setLang("sa")); // no column for Sanskrit: the catalog answers
    EXPECT_EQ(rt("Apps"), "अनुप्रयोगाः");
    QCoro::waitFor(setLang("ne"));
    EXPECT_EQ(rt("Apps"), "एपहरू");
    EXPECT_EQ(rt("Not in any table"), "Not in any table");
}

TEST(LangTable, SeventeenCodesWithShortLabels)
{
    ASSERT_EQ(languages().size(), 17u);
    EXPECT_EQ(languages().front().code, "en");
    EXPECT_EQ(languages().back().code, "doi");
    EXPECT_EQ(shortLabelOf("bn"), "বাং");
    EXPECT_EQ(shortLabelOf("zz"), "EN");
}

TEST(Catalog, ShippedAssetTranslatesEveryShellTextInEveryLanguage)
{
    QFile file(catalogPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << catalogPath().toStdString();
    loadCatalog(file.readAll());
    const QStringList texts = {"Panchang", "Kundli", "Matching", "Horoscope", "World sky",
                               "Consult", "Language", "Account", "Sign in", "Sign out"};
    for (const auto &language : languages()) {
        if (language.code == "en")
            continue;
        QCoro::waitFor(setLang(language.code));
        for (const QString &text : texts)
            EXPECT_NE(t(text), text) << language.code.toStdString() << ": " << text.toStdString();
    }
    QCoro::waitFor(setLang("en"));
}
