#include "ui/city_combo.h"

#include "i18n/i18n.h"
#include "toolkit/field_frame.h"
#include "ui/city_list.h"

#include <QComboBox>

QWidget *makeCityCombo(const QString &current, std::function<void(const QString &)> choose)
{
    auto *combo = new QComboBox;
    combo->setObjectName(QStringLiteral("cityCombo"));
    combo->setCursor(Qt::PointingHandCursor);
    combo->setMaxVisibleItems(12);
    const QStringList &names = cities().names();
    combo->addItems(names);
    combo->setPlaceholderText(cities().shownName(current)); // an atlas id shows as its label
    combo->setCurrentIndex(int(names.indexOf(current)));
    QObject::connect(
        combo, &QComboBox::activated, combo,
        [combo, choose = std::move(choose)](int index) { choose(combo->itemText(index)); });
    auto *frame = new FieldFrame(t("City"), combo, Icon::Pin);
    frame->setFixedWidth(230);
    return frame;
}
