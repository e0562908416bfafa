// The whole game headless: boot, menu, a car and an upgrade bought, a level and difficulty
// picked, a race driven by the autopilot to its results, and back to the menu, whose level list
// and money show the result.
#include "testing/MenuHarness.h"

#include "game/common/FormatSeconds.h"
#include "game/menu/MainMenu.h"
#include "game/race/Autopilot.h"
#include "game/race/GameUI.h"
#include "game/state/Keys.h"
#include "game/track/AIVehicle.h"
#include "game/track/RacePath.h"
#include "game/vehicle/VehicleControl.h"
#include "game/menu/Details.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

using namespace lap;
using namespace lap::game;
using lap::test::MenuHarness;

TEST(WholeGame, BootMenuGarageRaceAndBack) {
    MenuHarness::Options o;
    o.startingMoney = 30000;
    MenuHarness h(o);
    ASSERT_TRUE(h.Boot());
    h.Frames(1);

    // Garage: buy car 1 and one speed level for it.
    ASSERT_TRUE(h.Press("GarageButton"));
    ASSERT_TRUE(h.Press("NextCarButton"));
    MainMenu* m = h.menu();
    const int32_t carPrice = m->carSettings[1].price;
    ASSERT_TRUE(h.Press("BuyCarButton"));
    ASSERT_TRUE(m->carSettings[1].Bought);
    EXPECT_EQ(Keys::CurrentCar.get(), 1);
    ASSERT_TRUE(h.Press("BuySpeed"));
    EXPECT_FLOAT_EQ(Keys::CarSpeed(1).get(), 0.2f);
    // And its second body design (a fifth of the car's price).
    ASSERT_TRUE(h.Tap("PaintTab"));
    ASSERT_TRUE(h.Tap("body2"));
    ASSERT_TRUE(h.Press("BuyPaintButton"));
    const TexturePtr paint = m->DetailsOf(1)->bodyTextures[1].mTexture;
    EXPECT_EQ(Keys::BodyTexture(m->carSettings[1].Name).get(), 1);
    const int32_t before = 30000 - carPrice - 3000 - carPrice / 5;
    ASSERT_EQ(h.money(), before);
    ASSERT_TRUE(h.Press("GarageBackButton"));

    // Level 0 on Medium, then race.
    ASSERT_TRUE(h.Press("RaceButton"));
    ASSERT_TRUE(h.Tap("Level0"));
    ASSERT_TRUE(h.Tap("Medium"));
    ASSERT_TRUE(h.Press("StartRaceButton"));
    ASSERT_TRUE(h.engine().RunUntil([&] { return h.activeScene() == 3; }, 60));
    h.Frames(1);
    auto* ui = FindObjectOfType<GameUI>();
    ASSERT_NE(ui, nullptr);
    auto* path = FindObjectOfType<RacePath>();
    ASSERT_NE(path, nullptr);
    ASSERT_TRUE(path->InstRaceCar);
    // The raced car is the one bought, with its upgrade folded in.
    auto* car = path->InstRaceCar->GetComponent<VehicleControl>();
    ASSERT_NE(car, nullptr);
    EXPECT_FLOAT_EQ(car->XSpeed, 0.2f);
    // It wears the paint bought for it.
    Transform* body = path->InstRaceCar->transform().Find("Body");
    ASSERT_NE(body, nullptr);
    auto* renderer = body->gameObject().GetComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->material()->mainTexture, paint);
    auto* pilot = ui->gameObject().AddComponent<Autopilot>();
    pilot->tapToStart = true;
    ASSERT_TRUE(h.engine().RunUntil([&] { return ui->FinishPanel && ui->FinishPanel->activeSelf(); }, 60 * 400))
        << "the race did not reach its results";
    const int stars = ui->earnedStars();
    const int32_t prize = ui->totalPrize;
    const float best = Keys::BestTime(0).get();
    EXPECT_GT(best, 0.0f);
    EXPECT_GT(prize, 0);
    EXPECT_EQ(h.money(), before + prize);

    // Back to the menu from the results.
    ASSERT_TRUE(h.Press("MenuButton"));
    ASSERT_TRUE(h.engine().RunUntil([&] { return h.activeScene() == 1; }, 60 * 10));
    h.Frames(1);
    m = h.menu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(h.text("myMoneyText"), std::to_string(before + prize));
    EXPECT_EQ(m->DefCarNumber, 1);
    EXPECT_TRUE(m->carSettings[1].Car->activeSelf());
    const MainMenu::LevelSetting& level0 = m->levelSettings[0];
    EXPECT_EQ(level0.bestTime->text, "Best : " + FormatSeconds(best));
    const Color yellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};
    EXPECT_EQ(level0.stars.Star1->color == yellow, stars >= 1);
    EXPECT_EQ(level0.stars.Star2->color == yellow, stars >= 2);
    EXPECT_EQ(level0.stars.Star3->color == yellow, stars >= 3);
    // Two stars or more unlock level 1.
    EXPECT_EQ(m->levelSettings[1].locked, stars < 2);
    EXPECT_EQ(m->levelSettings[1].panel->interactable, stars >= 2);
}
