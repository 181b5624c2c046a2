#include "screens/tab_placeholder.h"

#include "i18n/i18n.h"
#include "theme.h"
#include "ui/icon_tile.h"

#include <QLabel>
#include <QVBoxLayout>

TabPlaceholder::TabPlaceholder(const char *englishLabel, Icon icon, QWidget *parent)
    : QWidget(parent), _label(englishLabel), _icon(icon)
{
    _title = new QLabel(this);
    _line = new QLabel(this);
    _title->setAlignment(Qt::AlignCenter);
    _line->setAlignment(Qt::AlignCenter);
    QFont titleFont = _title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setWeight(QFont::ExtraBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    _title->setFont(titleFont);
    QPalette titlePalette = _title->palette();
    titlePalette.setColor(QPalette::WindowText, Theme::colors().onSurface);
    _title->setPalette(titlePalette);
    QPalette linePalette = _line->palette();
    linePalette.setColor(QPalette::WindowText, Theme::colors().muted);
    _line->setPalette(linePalette);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(3);
    layout->addWidget(new IconTile(_icon, 56, this), 0, Qt::AlignHCenter);
    layout->addSpacing(20);
    layout->addWidget(_title);
    layout->addWidget(_line);
    layout->addStretch(4);
    retranslate();
    connect(&langNotifier(), &LangNotifier::changed, this, [this] { retranslate(); });
}

void TabPlaceholder::retranslate()
{
    _title->setText(t(_label));
    _line->setText(t("This section is being prepared."));
}
