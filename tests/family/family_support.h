#pragma once

#include "family/tavo_registry.h"
#include "support/env_guard.h"
#include "support/test_app.h"

#include <QTemporaryDir>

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

// Every family test starts from a fresh run: built-in list, nothing loaded or fetched, and a
// home folder of its own, so the shared profile file it writes never reaches other tests.
class FamilyTest : public testing::Test
{
protected:
    FamilyTest() : _home("HOME", homeFolder()) {}
    void SetUp() override { resetTavoRegistry(); }
    void TearDown() override
    {
        detachTavoFamily();
        resetTavoRegistry();
    }

private:
    QByteArray homeFolder() { return _homeDir.path().toUtf8(); }

    QTemporaryDir _homeDir;
    EnvGuard _home;
};
