#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>

#include "platform/qt/QtSettings.h"
#include "support/DesktopTest.h"

namespace tavi {
namespace {

// Each test writes its settings file under a fresh XDG_CONFIG_HOME.
class QtSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::desktopPlatform();
        ASSERT_TRUE(dir.isValid());
        setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    }
    std::string file() const { return dir.path().toStdString() + "/tavi/tavi.conf"; }
    void writeFile(const std::string& text) {
        std::filesystem::create_directories(dir.path().toStdString() + "/tavi");
        std::ofstream(file()) << text;
    }
    std::string readFile() const {
        std::ifstream in(file());
        return {std::istreambuf_iterator<char>(in), {}};
    }
    QTemporaryDir dir;
};

TEST_F(QtSettingsTest, AbsentKeyReadsZeroAndWritesPersist) {
    {
        QtSettings settings;
        EXPECT_EQ(settings.integer("shakeMode"), 0);
        settings.setInteger("sourceFolder", 1);
        settings.setInteger("shakeMode", -7);
    }
    QtSettings again;
    EXPECT_EQ(again.integer("sourceFolder"), 1);
    EXPECT_EQ(again.integer("shakeMode"), -7);
    EXPECT_NE(readFile().find("sourceFolder=1"), std::string::npos);
}

TEST_F(QtSettingsTest, ForeignValuesAreReadAsStoredAndNeverRewritten) {
    const std::string original = "[General]\nshakeMode=abc\nsourceFolder=7\nother=x\n";
    writeFile(original);
    {
        QtSettings settings;
        EXPECT_EQ(settings.integer("shakeMode"), 0);  // not a number
        EXPECT_EQ(settings.integer("sourceFolder"), 7);
    }
    EXPECT_EQ(readFile(), original);
}

TEST_F(QtSettingsTest, CorruptFileReadsAsAbsent) {
    writeFile("\x01\x02 not an ini [[[ =\n");
    QtSettings settings;
    EXPECT_EQ(settings.integer("shakeMode"), 0);
    EXPECT_EQ(settings.integer("sourceFolder"), 0);
}

}  // namespace
}  // namespace tavi
