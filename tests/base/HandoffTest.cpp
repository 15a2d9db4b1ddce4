// The hand-off between two threads and the background writer built on it, with real threads.

#include "base/Handoff.h"
#include "base/BackgroundWriter.h"
#include "base/SideThread.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The count sets the giver's loop and, as a hand-off piece holds one number, also the number of
// values the taker must end up with.
constexpr int pieceCount = 2000;

// Pieces 0, 1, 2, ... given from a thread of their own, then the hand-off closed.
void giveNumbers(base::Handoff<std::vector<int>>& handoff) {
    std::vector<int> piece;
    for (int i = 0; i < pieceCount; ++i) {
        // give swaps the vector for the buffer the slot held, so assign sets the whole content
        // anew whatever came back.
        piece.assign(1, i);
        ASSERT_TRUE(handoff.give(piece));
    }
    // Ends the taker's loop: once the last piece is taken, take and takeInPlace return false.
    handoff.close();
}

TEST(Handoff, PiecesArriveInOrderWhetherSwappedOutOrWorkedOnInPlace) {
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "swapped out");
        base::Handoff<std::vector<int>> handoff;
        std::vector<int> received;
        const auto keep = [&received](std::vector<int>& piece) {
            received.insert(received.end(), piece.begin(), piece.end());
        };
        // Declared after the hand-off and so destroyed before it, since its lambda refers to the
        // hand-off.
        base::SideThread giver([&handoff] { giveNumbers(handoff); });
        std::vector<int> piece;
        // In place, keep has already run inside the condition; swapped out, the body has to call
        // it.
        while (inPlace ? handoff.takeInPlace(keep) : handoff.take(piece)) {
            if (!inPlace)
                keep(piece);
        }
        giver.join();
        ASSERT_EQ(received.size(), size_t{pieceCount});
        for (int i = 0; i < pieceCount; ++i)
            ASSERT_EQ(received[i], i);
    }
}

TEST(Handoff, APieceGivenBeforeTheCloseIsStillTakenAndNothingIsGivenAfterIt) {
    base::Handoff<QByteArray> handoff;
    QByteArray piece("first");
    ASSERT_TRUE(handoff.give(piece));
    EXPECT_TRUE(piece.isEmpty()); // the buffer the slot held
    handoff.close();
    piece = "late";
    EXPECT_FALSE(handoff.give(piece));
    EXPECT_EQ(piece, "late"); // kept by the giver

    QByteArray taken;
    ASSERT_TRUE(handoff.take(taken));
    EXPECT_EQ(taken, "first");
    EXPECT_FALSE(handoff.take(taken));
}

TEST(BackgroundWriter, WritesEveryPieceInOrderAndHandsBackEmptyBuffers) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    QByteArray expected;
    {
        base::BackgroundWriter writer(file);
        QByteArray piece;
        for (int i = 0; i < pieceCount; ++i) {
            // The line end keeps pieces apart: without it, 1 then 2 would read the same as 12.
            piece = QByteArray::number(i) + '\n';
            expected += piece;
            ASSERT_TRUE(writer.write(piece));
            ASSERT_TRUE(piece.isEmpty());
        }
        ASSERT_TRUE(writer.finish());
    }
    // Writing left the position at the end, where readAll would return nothing.
    ASSERT_TRUE(file.seek(0));
    EXPECT_EQ(file.readAll(), expected);
}

} // namespace
