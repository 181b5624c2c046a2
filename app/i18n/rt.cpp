#include "i18n/i18n.h"

#include <QHash>
#include <QStringList>

#include <array>

namespace {

// Column order of the family apps' built-in table.
const std::array<const char *, 12> kColumns = {"hi", "mr", "bn", "te", "ta", "gu",
                                               "kn", "ml", "pa", "or", "as", "ne"};

// English text → its 12 translations in column order. The family screens add their texts.
const QHash<QString, QStringList> &table()
{
    static const QHash<QString, QStringList> entries = {
        {"Apps",
         {"ऐप्स", "ॲप्स", "অ্যাপস", "యాప్‌లు", "செயலிகள்", "એપ્સ", "ಆ್ಯಪ್‌ಗಳು", "ആപ്പുകൾ", "ਐਪਸ",
          "ଆପ୍ସ", "এপছ", "एपहरू"}},
        {"Help",
         {"सहायता", "मदत", "সাহায্য", "సహాయం", "உதவி", "મદદ", "ಸಹಾಯ", "സഹായം", "ਮਦਦ", "ସାହାଯ୍ୟ",
          "সহায়", "मद्दत"}},
    };
    return entries;
}

} // namespace

QString rt(const QString &text)
{
    const QString lang = appLang();
    for (std::size_t column = 0; column < kColumns.size(); ++column) {
        if (lang != QLatin1String(kColumns[column]))
            continue;
        const auto found = table().constFind(text);
        if (found != table().constEnd() && found->size() == int(kColumns.size()))
            return found->at(int(column));
        break;
    }
    return t(text);
}
