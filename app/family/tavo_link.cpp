#include "family/tavo_link.h"

#include <QUrl>
#include <QUrlQuery>

#include <vector>

namespace {

struct LinkHook
{
    std::function<void(TavoLinkIn)> receiver;
    std::vector<TavoLinkIn> waiting;
};

LinkHook &hook()
{
    static LinkHook links;
    return links;
}

QString selfScheme()
{
    const auto self = tavoAppById(QString::fromLatin1(kTavoSelfId));
    return self ? self->scheme : builtInTavoApps().front().scheme;
}

} // namespace

std::optional<TavoLinkIn> parseTavoLink(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(selfScheme(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    TavoLinkIn link;
    // "scheme://kundli?…" carries the action as the host, "scheme:kundli?…" as the path.
    link.action = url.host().isEmpty()
                      ? url.path().section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty)
                      : url.host();
    link.action = link.action.toLower();
    const QUrlQuery query(url);
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded))
        if (!link.params.contains(name)) // the first of repeated parameters counts
            link.params.insert(name, value);
    return link;
}

QString tavoLinkArgument(const QStringList &arguments)
{
    for (const QString &argument : arguments)
        if (parseTavoLink(argument))
            return argument;
    return {};
}

void deliverTavoLink(TavoLinkIn link)
{
    auto &links = hook();
    if (links.receiver)
        links.receiver(std::move(link));
    else
        links.waiting.push_back(std::move(link));
}

void setTavoLinkReceiver(std::function<void(TavoLinkIn)> receiver)
{
    auto &links = hook();
    links.receiver = std::move(receiver);
    if (!links.receiver)
        return;
    auto waiting = std::move(links.waiting);
    links.waiting.clear();
    for (auto &link : waiting)
        links.receiver(std::move(link));
}
