#pragma once

#include "platform/json_view.h"
#include "ui/tap_row.h"

// One line on how far the birth time can move before the chart changes ("This chart holds
// from 07:01 to 07:23"), amber when a value changes within minutes of it. Reads the Kundli
// answer's "birth_time" object.
class BirthTimeStrip : public TapRow
{
    Q_OBJECT
public:
    // `opens`: the row leads to the birth-time page (a chevron); in the form it only tells.
    explicit BirthTimeStrip(const JsonView &birthTime, bool opens = true,
                            QWidget *parent = nullptr);
    bool sensitive() const { return _sensitive; }

    // "This chart holds from 07:01 to 07:23", in the interface language; a day other than
    // the birth's is named beside its time.
    static QString holdsText(const JsonView &birthTime);
    // An instant of the object ("YYYY-MM-DDTHH:MM:SS") as the strip shows it: HH:MM, with
    // DD-MM-YYYY before it when it falls on another day than `bornAt`.
    static QString shownAt(const QString &at, const QString &bornAt);
    // The values that change within minutes of the birth time, by key ("lagna" …).
    static QStringList sensitiveKeys(const JsonView &birthTime);

protected:
    void leaveEvent(QEvent *event) override;

private:
    bool _sensitive = false;
};
