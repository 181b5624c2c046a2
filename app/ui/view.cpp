#include "ui/view.h"

#include "api/api.h"
#include "i18n/i18n.h"
#include "toolkit/centered_layout.h"
#include "toolkit/elided_label.h"
#include "toolkit/spinner.h"
#include "ui/profile_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr const char *kOfflineText = "No internet — showing the copy saved on this device.";
constexpr const char *kFailedText = "Something went wrong.";

QLabel *iconLabel(Icon icon, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(makeIcon(icon, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// The short vertical bar before a section title: gold into violet, glowing.
class AccentBar : public GlowWidget
{
public:
    explicit AccentBar(QWidget *parent) : GlowWidget(parent) { setFixedSize(4, 18); }
    int glowReach() const override { return shadowReach(neonGlow(Qt::white, 0.5)[1]); }
    void paintGlow(QPainter &p) const override
    {
        paintShadows(p, QRectF(rect()), 2, neonGlow(Theme::colors().accent, 0.5));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(0, 0, 0, height());
        fill.setColorAt(0, Theme::colors().accent);
        fill.setColorAt(1, Theme::colors().secondary);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 2, 2);
    }
};

// The rounded, glowing box around a statistic's icon.
class IconBox : public GlowWidget
{
public:
    IconBox(Icon icon, QWidget *parent) : GlowWidget(parent), _icon(icon) { setFixedSize(28, 28); }
    int glowReach() const override { return shadowReach(neonGlow(Qt::white, 0.45)[1]); }
    void paintGlow(QPainter &p) const override
    {
        paintShadows(p, QRectF(rect()), 8, neonGlow(Theme::colors().accent, 0.45));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor gold = Theme::colors().accent;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::withAlpha(gold, 0.45), 1));
        p.setBrush(Theme::over(gold, 0.14, Theme::colors().surface));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        paintIcon(p, _icon, QRectF(6, 6, 16, 16), gold);
    }

private:
    Icon _icon;
};

// The number, " / max" and the label of a score, on one baseline.
class ScoreLine : public GlowWidget
{
public:
    ScoreLine(const QString &score, int max, const QString &label, const QColor &color,
              QWidget *parent)
        : GlowWidget(parent), _score(score), _max(QStringLiteral(" / %1").arg(max)), _label(label),
          _style(glowText(color, 30))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(QFontMetrics(_style.font()).height());
    }
    int glowReach() const override { return shadowReach(_style.shadow); }
    void paintGlow(QPainter &p) const override
    {
        const QFont f = _style.font();
        const QString text = _score;
        const QFontMetrics metrics(f);
        const auto glow = cachedGlow(QStringLiteral("score:%1:%2").arg(text, f.key()),
                                     QSize(metrics.horizontalAdvance(text) + 2, height()),
                                     _style.shadow.blur, _style.shadow.color, [&](QPainter &mp) {
                                         mp.setFont(f);
                                         mp.setPen(Qt::black);
                                         mp.drawText(QPointF(0, metrics.ascent()), text);
                                     });
        p.drawPixmap(glow.offset, glow.pixmap);
    }
    QSize sizeHint() const override { return {200, height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QFont big = _style.font();
        const QFontMetrics bigMetrics(big);
        const int baseline = bigMetrics.ascent();
        p.setFont(big);
        p.setPen(_style.color);
        p.drawText(QPointF(0, baseline), _score);
        double x = bigMetrics.horizontalAdvance(_score);
        const QFont small = Theme::font(Theme::TextRole::Small);
        p.setFont(small);
        p.setPen(Theme::colors().muted);
        p.drawText(QPointF(x, baseline), _max);
        x += QFontMetrics(small).horizontalAdvance(_max) + 12;
        const QFont bold = Theme::font(14, 700);
        p.setFont(bold);
        p.setPen(_style.color);
        const QString shown =
            QFontMetrics(bold).elidedText(_label, Qt::ElideRight, qMax(0, width() - int(x)));
        p.drawText(QPointF(x, baseline), shown);
    }

private:
    QString _score;
    QString _max;
    QString _label;
    TextStyle _style;
};

} // namespace

Notice::Notice(Icon icon, const QString &text, QWidget *parent) : HudPanel(parent)
{
    const QColor amber = Theme::colors().caution;
    setLook(amber, 0.2, 10);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    row->addWidget(iconLabel(icon, amber, 18, this), 0, Qt::AlignTop);
    _text = makeLabel(text, Theme::TextRole::Body, Theme::colors().onSurface, this);
    row->addWidget(_text, 1);
}

QString Notice::text() const
{
    return _text->text();
}

void Notice::setText(const QString &text)
{
    _text->setText(text);
}

OfflineNote::OfflineNote(bool otherLanguage, QWidget *parent)
    : Notice(Icon::CloudOff, QString(), parent), _otherLanguage(otherLanguage)
{
    retranslate();
    connect(&langNotifier(), &LangNotifier::changed, this, [this] { retranslate(); });
}

void OfflineNote::retranslate()
{
    QString text = t(kOfflineText);
    if (_otherLanguage)
        text += QLatin1Char(' ') +
                t("This copy was saved in another language; connect to read it in yours.");
    setText(text);
}

SectionCard::SectionCard(const QString &title, Icon icon, QWidget *trailing, QWidget *parent)
    : HudPanel(parent)
{
    setLook(std::nullopt, 0.35, Theme::shapes().card);
    const QColor gold = Theme::colors().accent;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 16, 18, 18);
    outer->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new AccentBar(this));
    head->addWidget(iconLabel(icon, gold, 18, this));
    _title = new QLabel(title.toUpper(), this);
    _title->setTextFormat(Qt::PlainText); // titles may come from the server
    _title->setFont(Theme::font(14, 800, 1.1));
    _title->setWordWrap(true);
    QPalette palette = _title->palette();
    palette.setColor(QPalette::WindowText, Theme::colors().onSurface);
    _title->setPalette(palette);
    head->addWidget(_title, 1);
    if (trailing) {
        trailing->setParent(this);
        head->addWidget(trailing);
    }
    outer->addLayout(head);
    _body = new QVBoxLayout;
    _body->setSpacing(4);
    outer->addLayout(_body);
}

void SectionCard::addBlock(QWidget *block)
{
    _body->addWidget(block);
}

QString SectionCard::title() const
{
    return _title->text();
}

StatCard::StatCard(const QString &label, const QString &value, Icon icon, QWidget *parent)
    : HudPanel(parent)
{
    setLook(Theme::colors().accent, 0.5, Theme::shapes().card);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new IconBox(icon, this));
    auto *caption = new ElidedLabel(this);
    caption->setFullText(label.toUpper());
    caption->setFont(Theme::font(11, 700, 1.1));
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, Theme::colors().muted);
    caption->setPalette(palette);
    row->addWidget(caption, 1);
    column->addLayout(row);
    auto *shown = new GlowLabel(value, glowText(Theme::colors().onSurface, 22), this);
    shown->setObjectName(QStringLiteral("statValue"));
    column->addWidget(shown);
}

QString StatCard::value() const
{
    const auto *shown = findChild<GlowLabel *>(QStringLiteral("statValue"));
    return shown ? shown->text() : QString();
}

ProgressRow::ProgressRow(std::optional<double> value, std::optional<QColor> color, QWidget *parent)
    : GlowWidget(parent), _color(color.value_or(Theme::colors().accent))
{
    const double v = value && std::isfinite(*value) ? *value : 0.0;
    _fraction = std::clamp(v, 0.0, 1.0);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QRectF ProgressRow::barRect() const
{
    return {0, 0, _fraction * width(), double(kHeight)};
}

int ProgressRow::glowReach() const
{
    return shadowReach(neonGlow(_color, 0.5)[1]);
}

void ProgressRow::paintGlow(QPainter &p) const
{
    if (_fraction > 0)
        paintShadows(p, barRect(), kHeight / 2.0, neonGlow(_color, 0.5));
}

void ProgressRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::colors().raised);
    const double r = kHeight / 2.0;
    p.drawRoundedRect(QRectF(rect()), r, r);
    if (_fraction <= 0)
        return;
    const QRectF bar = barRect();
    QLinearGradient fill(bar.topLeft(), bar.topRight());
    fill.setColorAt(0, Theme::withAlpha(_color, 0.65));
    fill.setColorAt(1, _color);
    p.setBrush(fill);
    p.drawRoundedRect(bar, qMin(r, bar.width() / 2), r);
}

ScoreBar::ScoreBar(const JsonView &score, int max, const QString &label, QWidget *parent)
    : QWidget(parent)
{
    const double value = score.number().value_or(0);
    _fraction = std::clamp(std::isfinite(value) ? value / 100.0 : 0.0, 0.0, 1.0);
    _color = colorFor(_fraction);
    _scoreText = formatScore(score);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new ScoreLine(_scoreText, max, label, _color, this));
    column->addWidget(new ProgressRow(_fraction, _color, this));
}

QColor ScoreBar::colorFor(double fraction)
{
    if (fraction >= 0.66)
        return Theme::colors().good;
    if (fraction >= 0.40)
        return Theme::colors().accent;
    return Theme::colors().caution;
}

QString ScoreBar::formatScore(const JsonView &score)
{
    const auto value = score.number();
    if (!value)
        return QStringLiteral("0");
    if (score.isWhole())
        return score.text();
    return QString::number(*value, 'f', 1);
}

EmptyState::EmptyState(Icon icon, const QString &text, QWidget *parent) : QWidget(parent)
{
    const QColor gold = Theme::colors().accent;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 28, 0, 28);
    column->setSpacing(10);
    column->addWidget(
        new GlowIcon(icon, 40, Theme::withAlpha(gold, 0.7), Theme::withAlpha(gold, 0.6), 16, this),
        0, Qt::AlignHCenter);
    _text = makeLabel(text, Theme::TextRole::Body, Theme::colors().muted, this);
    _text->setAlignment(Qt::AlignHCenter);
    column->addWidget(_text);
}

void EmptyState::setText(const QString &text)
{
    _text->setText(text);
}

QString EmptyState::text() const
{
    return _text->text();
}

KV::KV(const QString &key, const QString &value, std::optional<QColor> color, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(10);
    auto *keyLabel = makeLabel(key, Theme::TextRole::Small, Theme::colors().muted, this);
    keyLabel->setFixedWidth(kKeyWidth);
    row->addWidget(keyLabel, 0, Qt::AlignTop);
    auto *valueLabel = makeLabel(value, Theme::TextRole::BodyMedium,
                                 color.value_or(Theme::colors().onSurface), this);
    row->addWidget(valueLabel, 1, Qt::AlignTop);
}

Paras::Paras(const std::vector<JsonView> &items, QWidget *parent) : QWidget(parent)
{
    for (const auto &item : items)
        _paragraphs << item.text();
    build();
}

Paras::Paras(const QStringList &items, QWidget *parent) : QWidget(parent), _paragraphs(items)
{
    build();
}

void Paras::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const QString &text : _paragraphs) {
        auto *label = makeLabel(QString(), Theme::TextRole::Body, {}, this);
        label->setTextFormat(Qt::RichText);
        label->setText(
            QStringLiteral("<p style=\"line-height:145%\">%1</p>")
                .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
        label->setAccessibleName(text);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        column->addWidget(label);
        column->addSpacing(8);
    }
}

Tag::Tag(const QString &text, const QColor &color, QWidget *parent)
    : QWidget(parent), _text(text), _color(color)
{
    setFont(Theme::font(12, 700));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize Tag::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(_text) + 16 + 2, metrics.height() + 6 + 2};
}

void Tag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double r = qMin(Theme::shapes().chip, pill.height() / 2);
    p.setPen(QPen(Theme::withAlpha(_color, 0.5), 1));
    p.setBrush(Theme::withAlpha(_color, 0.14));
    p.drawRoundedRect(pill, r, r);
    p.setFont(font());
    p.setPen(_color);
    p.drawText(rect(), Qt::AlignCenter, _text);
}

Disclaimer::Disclaimer(const QString &english, QWidget *parent) : QWidget(parent), _english(english)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    _text = makeLabel(t(english), Theme::TextRole::Small, Theme::colors().muted, this);
    _text->setAlignment(Qt::AlignHCenter);
    column->addWidget(_text);
    connect(&langNotifier(), &LangNotifier::changed, this, [this] { _text->setText(t(_english)); });
}

ReadingView::ReadingView(Loader load, Builder build, QString reloadKey, QWidget *parent)
    : QWidget(parent), _load(std::move(load)), _build(std::move(build)),
      _reloadKey(std::move(reloadKey)), _layout(new QVBoxLayout(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    connect(&langNotifier(), &LangNotifier::changed, this, [this] {
        // An answer in the other server language is asked for again (a load under way
        // checks this itself when it ends).
        if (_state == State::Ready && !_lang.isEmpty() && _lang != engineLang()) {
            reload();
            return;
        }
        // The builder's texts and the error are translated: show them again.
        if (_state == State::Ready)
            showReading();
        else if (_state == State::Failed)
            showError(_error);
    });
    fetch();
}

void ReadingView::rebuild(Loader load, Builder build, const QString &reloadKey)
{
    _load = std::move(load);
    _build = std::move(build);
    if (reloadKey != _reloadKey) {
        _reloadKey = reloadKey;
        reload();
        return;
    }
    if (_state == State::Ready)
        showReading();
}

void ReadingView::reload()
{
    fetch();
}

QCoro::Task<> ReadingView::fetch()
{
    QPointer self(this);
    const int generation = ++_generation;
    ++_loads;
    _state = State::Loading;
    showLoading();
    Loader loader =
        _load; // the loader's captures must outlive the request, whatever the screen does
    QString failure;
    try {
        Reading reading = co_await loader();
        if (!self || generation != _generation)
            co_return; // closed, or a newer load has started
        if (!reading.lang.isEmpty() && reading.lang != engineLang()) {
            fetch(); // the language changed while it loaded
            co_return;
        }
        _data = std::move(reading.data);
        _offline = reading.offline;
        _lang = reading.lang;
        _copyInOtherLang = !reading.copyLang.isEmpty();
        _state = State::Ready;
        showReading();
        co_return;
    } catch (const ApiException &error) {
        failure = error.message();
    } catch (...) {
        failure = QString::fromUtf8(kFailedText);
    }
    if (!self || generation != _generation)
        co_return;
    _state = State::Failed;
    _error = failure;
    showError(failure);
}

void ReadingView::clear()
{
    if (_shown) {
        _layout->removeWidget(_shown);
        _shown->hide();
        _shown->deleteLater();
    }
    _shown = nullptr;
    _content = nullptr;
}

void ReadingView::showLoading()
{
    clear();
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->addWidget(new Spinner(Theme::colors().accent, 36, box), 0, Qt::AlignCenter);
    _layout->addWidget(box, 1);
    _shown = box;
}

void ReadingView::showReading()
{
    clear();
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (_offline) {
        // Lined up with the cards of a page below it.
        auto *band = new QWidget(column);
        auto *centred = new CenteredLayout(band, CardsPage::kMaxWidth);
        centred->setContentsMargins(CardsPage::kPadding, CardsPage::kPadding, CardsPage::kPadding,
                                    0);
        centred->addWidget(new OfflineNote(_copyInOtherLang));
        layout->addWidget(band);
        layout->addSpacing(12);
    }
    QWidget *content = _build ? _build(JsonView(_data)) : nullptr;
    if (content)
        layout->addWidget(content, 1);
    // Every reading says what its numbers were computed with.
    if (const JsonView profile = JsonView(_data)["profile"]; content && profile.isObject())
        layout->addWidget(new ProfileLine(profile, column));
    _layout->addWidget(column, 1);
    _shown = column;
    _content = content;
}

void ReadingView::showError(const QString &english)
{
    clear();
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addWidget(new EmptyState(Icon::CloudOff, t(english), box));
    layout->addSpacing(12);
    auto *retry = makeButton(t("Try again"), ButtonKind::Filled, Icon::Refresh, box);
    connect(retry, &QPushButton::clicked, this, [this] { reload(); });
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    _layout->addWidget(box, 1);
    _shown = box;
}
