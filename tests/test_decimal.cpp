#include "moteur/decimal.h"
#include <gtest/gtest.h>
TEST(Decimal, Bidon) { EXPECT_EQ(moteur::Decimal::depuis_texte("12.50").texte(), "12.50"); }
