#pragma once

#include <QString>
#include <QWidget>

// The letter of a person's avatar: the first user-perceived character in upper case (a
// Devanagari conjunct stays whole), "✦" for an empty name.
QString avatarLetter(const QString &name);

// A round avatar with one letter on a soft gold disc.
class Avatar : public QWidget
{
    Q_OBJECT
public:
    explicit Avatar(const QString &name, int size = 44, QWidget *parent = nullptr);
    QString letter() const { return _letter; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _letter;
};
