// Race positions on a hand-made straight (MiniTrack): ranks follow the ranking score while one
// car passes the other, and at the finish the first car across the line keeps rank 1 whatever
// order the trackers and the race controller update in (the mended freeze).
#include "tests/game/track/MiniTrack.h"

#include "game/state/Keys.h"

#include <gtest/gtest.h>

namespace lap::test {
namespace {

TEST(RacePositions, RanksFollowTheScoreWhilePassing) {
    MiniTrack::Options o;
    o.opponentMode = game::VehicleMode::Player;  // moved by hand: no stuck countdown
    MiniTrack t(o);
    t.Start();
    // The race controller updates before the trackers here, so it ranks by the scores of the
    // previous frame.
    float prevPlayer = t.playerAI->timerNumber, prevOpponent = t.opponentAI->timerNumber;
    // The opponent drives at a steady 20 m/s, the player at 30 m/s from 8 m behind.
    float zp = -10.0f, zo = -2.0f;
    int passedAt = -1;
    for (int frame = 0; frame < 150; ++frame) {
        zp += 30.0f / 60.0f;
        zo += 20.0f / 60.0f;
        MiniTrack::Place(t.player, zp, 1.5f);
        MiniTrack::Place(t.opponent, zo, -1.5f);
        t.Frames(1);
        const float sp = prevPlayer, so = prevOpponent;
        prevPlayer = t.playerAI->timerNumber;
        prevOpponent = t.opponentAI->timerNumber;
        if (sp == so) continue;  // either order is acceptable for equal scores
        const bool playerAhead = sp > so;
        EXPECT_EQ(t.playerAI->playerNumber, playerAhead ? 1 : 2) << "frame " << frame;
        EXPECT_EQ(t.opponentAI->playerNumber, playerAhead ? 2 : 1) << "frame " << frame;
        if (playerAhead && passedAt < 0) passedAt = frame;
        EXPECT_FALSE(t.playerAI->topTextActive);
    }
    EXPECT_GT(passedAt, 0) << "the player never passed";
    EXPECT_EQ(t.playerAI->playerNumber, 1);
}

TEST(RacePositions, FirstAcrossTheLineKeepsRankOneInEitherUpdateOrder) {
    for (bool gameUIFirst : {true, false}) {
        SCOPED_TRACE(gameUIFirst ? "race controller updates first" : "race controller updates last");
        MiniTrack::Options o;
        o.gameUIFirst = gameUIFirst;
        o.opponentMode = game::VehicleMode::Player;  // moved by hand: no stuck countdown
        MiniTrack t(o);
        game::Keys::GameMode.set("Easy");
        t.Start();
        // Both cars through the first waypoints; the opponent leads.
        MiniTrack::Place(t.opponent, 39.0f, -1.0f);
        MiniTrack::Place(t.player, 25.0f, 1.0f);
        t.Frames(1);
        MiniTrack::Place(t.opponent, 79.0f, -1.0f);  // final waypoint
        MiniTrack::Place(t.player, 39.0f, 1.0f);
        t.Frames(1);
        ASSERT_TRUE(t.opponent->finishRace);
        // The opponent crosses the line, drives on and stops 40 m past the final waypoint.
        MiniTrack::Place(t.opponent, 90.0f, -1.0f);
        MiniTrack::CrossFinish(t.opponent);
        t.Frames(1);
        MiniTrack::Place(t.opponent, 120.0f, -1.0f);
        t.Frames(1);
        ASSERT_EQ(t.opponentAI->currentLap, 1);
        // The player closes on the final waypoint: its score is now the higher one.
        MiniTrack::Place(t.player, 78.0f, 1.0f);
        t.Frames(1);
        ASSERT_TRUE(t.player->finishRace);
        t.Frames(1);  // the scores of this position
        ASSERT_GT(t.playerAI->timerNumber, t.opponentAI->timerNumber);
        EXPECT_EQ(t.opponentAI->playerNumber, 1);
        EXPECT_EQ(t.playerAI->playerNumber, 2);
        // The player crosses second; the race controller decides the results.
        MiniTrack::Place(t.player, 90.0f, 1.0f);
        MiniTrack::CrossFinish(t.player);
        t.Frames(1);
        ASSERT_EQ(t.playerAI->currentLap, 1);
        t.ui->gameFinish = true;  // what the chase camera does once the player's lap is counted
        t.Frames(2);
        EXPECT_EQ(t.playerAI->playerNumber, 2);
        EXPECT_EQ(t.opponentAI->playerNumber, 1);
        EXPECT_EQ(t.ui->rankPrize, 50);  // Easy: 100 / rank 2
        EXPECT_EQ(game::Keys::PlayerRank(0).get(), 2);
        // Frozen from here on.
        MiniTrack::Place(t.player, 200.0f, 1.0f);
        t.Frames(3);
        EXPECT_EQ(t.playerAI->playerNumber, 2);
    }
}

TEST(RacePositions, WinnerIsRankOneEvenWhenItsScoreFellBehindAtTheLine) {
    for (bool gameUIFirst : {true, false}) {
        SCOPED_TRACE(gameUIFirst ? "race controller updates first" : "race controller updates last");
        MiniTrack::Options o;
        o.gameUIFirst = gameUIFirst;
        o.opponentMode = game::VehicleMode::Player;  // moved by hand: no stuck countdown
        MiniTrack t(o);
        game::Keys::GameMode.set("Hard");
        t.Start();
        MiniTrack::Place(t.player, 39.0f, 1.0f);
        MiniTrack::Place(t.opponent, 36.0f, -1.0f);
        t.Frames(1);
        MiniTrack::Place(t.player, 79.0f, 1.0f);
        MiniTrack::Place(t.opponent, 76.0f, -1.0f);
        t.Frames(1);
        ASSERT_TRUE(t.player->finishRace && t.opponent->finishRace);
        // The player is across the line 12 m past the final waypoint; the opponent is 1 m from it,
        // so the opponent's score is higher in the very frame the player's lap counts.
        MiniTrack::Place(t.player, 92.0f, 1.0f);
        MiniTrack::Place(t.opponent, 79.5f, -1.0f);
        MiniTrack::CrossFinish(t.player);
        t.Frames(1);
        ASSERT_EQ(t.playerAI->currentLap, 1);
        t.ui->gameFinish = true;
        t.Frames(1);
        EXPECT_EQ(t.playerAI->playerNumber, 1);
        EXPECT_EQ(t.opponentAI->playerNumber, 2);
        EXPECT_EQ(t.ui->rankPrize, 200);  // Hard: 200 / rank 1
    }
}

}  // namespace
}  // namespace lap::test
