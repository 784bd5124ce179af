// quirls in tmux, as a new user: a password set in the security setup is asked for at the
// next start, after the splash; a wrong one ends the program, the right one in another case
// opens the main screen, and the data file holds no readable form of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "tests/screenlib/screentest.h"

namespace quirls {
namespace {

using screentest::TmuxSession;

std::string Quirls() { return screentest::BuildPath("shell/quirls"); }

std::string Scrambled(std::string text) {
    for (char& c : text) c = static_cast<char>(c ^ QUIRLS_SCRAMBLE_MASK);
    return text;
}

class PasswordScreen : public ::testing::Test {
protected:
    void SetUp() override {
        dataHome = std::filesystem::temp_directory_path() / ("quirls-pw-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dataHome);
        options.env = {{"XDG_DATA_HOME", dataHome.string()}};
    }
    void TearDown() override { std::filesystem::remove_all(dataHome); }
    std::string DataFile() {
        std::ifstream in(dataHome / "quirls" / "QUIRLS.DAT", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path dataHome;
    screentest::SessionOptions options;
};

TEST_F(PasswordScreen, NewUserSetsAPasswordAndIsAskedForItAtTheNextStart) {
    {
        TmuxSession s(Quirls(), options);
        ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();
        s.SendKeys("M-u");
        ASSERT_TRUE(s.WaitForText("Setup Security...")) << s.Text();
        s.SendKeys("c");
        ASSERT_TRUE(s.WaitForText("Set system password:  Leave blank for no password required.")) << s.Text();
        s.SendText("Opal7x");
        ASSERT_TRUE(s.WaitForText(" ****** ")) << s.Text();
        EXPECT_EQ(s.Text().find("Opal7x"), std::string::npos) << s.Text();
        s.SendKeys("Enter");
        s.SendKeys("Enter");
        ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("Set system password") == std::string::npos; })) << s.Text();
        s.SendKeys("M-x");
        ASSERT_TRUE(s.WaitForText("Exit Quirls")) << s.Text();
        s.SendKeys("Enter");
        ASSERT_TRUE(s.WaitForExit()) << s.Text();
    }
    const std::string data = DataFile();
    ASSERT_FALSE(data.empty());
    for (const std::string& form : {std::string("Opal7x"), std::string("OPAL7X"), Scrambled("Opal7x"), Scrambled("OPAL7X")})
        EXPECT_EQ(data.find(form), std::string::npos) << form;

    // A wrong password: the splash first, then the box with a star per character, one try.
    options.passSplash = false;
    {
        TmuxSession s(Quirls(), options);
        ASSERT_TRUE(s.WaitForText("Q u i r l s  1.7.05")) << s.Text();
        for (int row : {1, 25}) {
            std::vector<std::vector<std::string>> cells = s.Cells();
            EXPECT_EQ(cells[row - 1][0], "\u2593") << row;
            EXPECT_EQ(cells[row - 1][79], "\u2593") << row;
        }
        s.SendKeys("Enter");
        ASSERT_TRUE(s.WaitForText("Enter password:")) << s.Text();
        s.SendText("Opal");
        ASSERT_TRUE(s.WaitForText(" **** ")) << s.Text();
        s.SendKeys("Enter");
        s.SendKeys("Enter");
        ASSERT_TRUE(s.WaitForText("Incorrect password!")) << s.Text();
        s.SendKeys("Enter");
        ASSERT_TRUE(s.WaitForExit()) << s.Text();
        EXPECT_EQ(s.ExitStatus(), 1) << "a refusal";
        EXPECT_EQ(s.AllText().find("Alt+letter=Menu"), std::string::npos) << s.AllText();
    }

    // The right one, typed in lower case, opens the main screen.
    {
        TmuxSession s(Quirls(), options);
        ASSERT_TRUE(s.WaitForText("Q u i r l s  1.7.05")) << s.Text();
        s.SendKeys("Enter");
        ASSERT_TRUE(s.WaitForText("Enter password:")) << s.Text();
        s.SendText("opal7x");
        ASSERT_TRUE(s.WaitForText(" ****** ")) << s.Text();
        s.SendKeys("Enter");
        s.SendKeys("Enter");
        ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();
        EXPECT_FALSE(s.Exited());
    }
}

}  // namespace
}  // namespace quirls
