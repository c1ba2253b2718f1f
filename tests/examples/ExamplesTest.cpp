#include "tests/support/player/Player.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

std::vector<std::string> listScenes()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sourcePath("examples"))) {
        if (entry.path().extension() == ".wrl")
            names.push_back(entry.path().stem());
    }
    std::ranges::sort(names);
    return names;
}

void start(Player& player, const std::string& name)
{
    player.start(sourcePath("examples/" + name + ".wrl"));
    player.stepTo(0.4);
}

void drag(Player& player, int fromX, int fromY, int toX, int toY)
{
    player.move(fromX, fromY);
    player.press(fromX, fromY);
    player.drag(toX, toY);
    player.release(toX, toY);
}

class Example : public testing::TestWithParam<std::string> {};

TEST_P(Example, PlaysWithoutAnErrorAndShowsLife)
{
    const LogCapture log;
    Player player;
    start(player, GetParam());
    const Picture first = player.frame();
    keepPicture(GetParam(), first);
    EXPECT_GT(std::set(first.pixels.begin(), first.pixels.end()).size(), 1u);

    player.click(first.width / 2, first.height / 2);
    player.stepTo(1.5);
    EXPECT_GT(maxDifference(player.frame(), first), 0) << "neither the time nor a click changed anything";

    EXPECT_FALSE(log.contains("[error:")) << log.text();
    EXPECT_FALSE(log.contains("does not seem to be implemented")) << log.text();
}

INSTANTIATE_TEST_SUITE_P(All, Example, testing::ValuesIn(listScenes()),
                         [](const auto& info) { return info.param; });

TEST(Examples, TheDemonstrationHasAButtonAndADisc)
{
    Player player;
    start(player, "demo");
    const uint32_t sun = player.pixel(495, 170);
    player.click(55, 200);
    player.stepTo(player.time() + 0.2);
    EXPECT_NE(player.pixel(495, 170), sun);

    const uint32_t disc = player.pixel(65, 300);
    drag(player, 60, 295, 260, 275);
    EXPECT_EQ(player.pixel(265, 280), disc);
    EXPECT_NE(player.pixel(65, 300), disc);
}

TEST(Examples, TheControlsWorkTheirLayer)
{
    Player player;
    start(player, "controls");
    EXPECT_EQ(player.title, "Lumisto controls");
    const uint32_t sky = player.pixel(220, 80);
    const uint32_t margin = player.pixel(220, 30);
    const uint32_t outside = player.pixel(220, 10);

    drag(player, 450, 205, 530, 205);
    EXPECT_NE(player.pixel(220, 30), margin) << "zoomed";
    drag(player, 560, 80, 555, 65);
    player.move(220, 100);
    keepPicture("controls-turned", player.frame());
    EXPECT_EQ(player.pixel(220, 10), outside);

    player.click(210, 325);
    player.stepTo(player.time() + 0.6);
    keepPicture("controls-replaced", player.frame());
    EXPECT_NE(player.pixel(220, 80), sky);

    player.click(530, 325);
    EXPECT_THAT(player.links, testing::ElementsAre(Player::Link{"demo.wrl"}));
}

} // namespace
