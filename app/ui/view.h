#pragma once

#include "api/astro_service.h"
#include "platform/json_view.h"
#include "theme.h"
#include "toolkit/icons.h"
#include "ui/common.h"
#include "ui/hud.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class Spinner;

// The reading blocks: every reading screen is a column of these. Texts a screen passes in
// are already translated; texts of the blocks' own pass through t().

// An amber note with an icon above or inside a reading: what the reader must know first.
class Notice : public HudPanel
{
    Q_OBJECT
public:
    Notice(Icon icon, const QString &text, QWidget *parent = nullptr);
    QString text() const;
    void setText(const QString &text);

private:
    QLabel *_text;
};

// "No internet — showing the copy saved on this device." above a reading from the saved copy.
class OfflineNote : public Notice
{
    Q_OBJECT
public:
    // `otherLanguage`: the copy shown was saved in another language than the interface's.
    explicit OfflineNote(bool otherLanguage = false, QWidget *parent = nullptr);

private:
    void retranslate();
    bool _otherLanguage;
};

// A titled card: accent bar, icon, upper-case title, optional trailing control; the
// content below.
class SectionCard : public HudPanel
{
    Q_OBJECT
public:
    SectionCard(const QString &title, Icon icon, QWidget *trailing = nullptr,
                QWidget *parent = nullptr);
    template <class Block> Block *add(Block *block)
    {
        addBlock(block);
        return block;
    }
    void addBlock(QWidget *block);
    QString title() const;

private:
    QLabel *_title;
    QVBoxLayout *_body;
};

// A small statistic tile: icon box, upper-case label, glowing value.
class StatCard : public HudPanel
{
    Q_OBJECT
public:
    StatCard(const QString &label, const QString &value, Icon icon, QWidget *parent = nullptr);
    QString value() const;
};

// An 8-pixel rounded track with a glowing gradient bar of the filled fraction.
class ProgressRow : public GlowWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 8;
    // A value that is not a number counts as 0; the fraction is clamped to 0…1.
    explicit ProgressRow(std::optional<double> value, std::optional<QColor> color = {},
                         QWidget *parent = nullptr);
    double fraction() const { return _fraction; }
    QColor color() const { return _color; }
    QRectF barRect() const;
    void paintGlow(QPainter &painter) const override;
    int glowReach() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _fraction;
    QColor _color;
};

// A score out of a maximum: the glowing number, " / max", the label, and a bar. Mint from
// 66, gold from 40, amber below; the fraction is score ÷ 100 whatever the maximum.
class ScoreBar : public QWidget
{
    Q_OBJECT
public:
    ScoreBar(const JsonView &score, int max, const QString &label, QWidget *parent = nullptr);
    QColor color() const { return _color; }
    double fraction() const { return _fraction; }
    QString scoreText() const { return _scoreText; }
    static QColor colorFor(double fraction);
    // 66 for a JSON integer, 66.0 or 72.5 (one decimal) for any other number.
    static QString formatScore(const JsonView &score);

private:
    QColor _color;
    double _fraction;
    QString _scoreText;
};

// A centred glowing icon over a muted line of text.
class EmptyState : public QWidget
{
    Q_OBJECT
public:
    EmptyState(Icon icon, const QString &text, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;

private:
    QLabel *_text;
};

// A key in a 130-pixel column and its value, wrapping.
class KV : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kKeyWidth = 130;
    KV(const QString &key, const QString &value, std::optional<QColor> color = {},
       QWidget *parent = nullptr);
};

// Paragraphs, one per item (values that are not text show in their text form).
class Paras : public QWidget
{
    Q_OBJECT
public:
    explicit Paras(const std::vector<JsonView> &items, QWidget *parent = nullptr);
    explicit Paras(const QStringList &items, QWidget *parent = nullptr);
    QStringList paragraphs() const { return _paragraphs; }

private:
    void build();
    QStringList _paragraphs;
};

// A coloured pill.
class Tag : public QWidget
{
    Q_OBJECT
public:
    Tag(const QString &text, const QColor &color, QWidget *parent = nullptr);
    QString text() const { return _text; }
    QColor color() const { return _color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    QColor _color;
};

// A small centred note; the English text is translated when shown.
class Disclaimer : public QWidget
{
    Q_OBJECT
public:
    explicit Disclaimer(const QString &english, QWidget *parent = nullptr);

private:
    QString _english;
    QLabel *_text;
};

// Loads a reading once and shows a spinner, the reading (with the offline note when it
// came from the saved copy) or the error with "Try again". A reading asked for in one server
// language loads again when the interface switches to a language the server answers in
// another.
class ReadingView : public QWidget
{
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<Reading>()>;
    using Builder = std::function<QWidget *(const JsonView &data)>;
    enum class State { Loading, Ready, Failed };

    ReadingView(Loader load, Builder build, QString reloadKey = {}, QWidget *parent = nullptr);

    // The screen rebuilt the view: a different reload key loads anew, the same key keeps the
    // current result (shown again through the new builder).
    void rebuild(Loader load, Builder build, const QString &reloadKey);
    // Loads again; the spinner shows until the new result arrives.
    void reload();

    State state() const { return _state; }
    QString reloadKey() const { return _reloadKey; }
    bool isOffline() const { return _offline; }
    int loadCount() const { return _loads; }
    // The builder's widget while a reading is shown.
    QWidget *content() const { return _content; }

private:
    QCoro::Task<> fetch();
    void showLoading();
    void showReading();
    void showError(const QString &english);
    void clear();

    Loader _load;
    Builder _build;
    QString _reloadKey;
    State _state = State::Loading;
    Json _data;
    bool _offline = false;
    QString _lang; // the server language of the shown reading; empty when it has none
    bool _copyInOtherLang = false; // the copy shown was saved in another language
    QString _error;                // English, translated when shown
    int _generation = 0;
    int _loads = 0;
    QVBoxLayout *_layout;
    QPointer<QWidget> _shown;
    QPointer<QWidget> _content;
};
