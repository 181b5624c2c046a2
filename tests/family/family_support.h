#pragma once

#include "family/tavo_registry.h"
#include "support/test_app.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <string>

// A registry document with the given app ids, each with a name and a web folder.
inline std::string registryWith(std::initializer_list<const char *> ids)
{
    Json apps = Json::array();
    for (const char *id : ids)
        apps.push_back({{"id", id}, {"name", std::string("App ") + id}, {"emoji", "*"}});
    return Json{{"apps", apps}}.dump();
}

// Every family test starts from a fresh run: built-in list, nothing loaded or fetched.
class FamilyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        resetTavoRegistry();
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/TAVO/profile.json"));
    }
    void TearDown() override
    {
        detachTavoFamily();
        resetTavoRegistry();
    }
};
