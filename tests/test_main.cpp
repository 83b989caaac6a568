// The commands of the cases call "probe", which lies beside the tests.

#include <gtest/gtest.h>

#include "harness.h"

int main(int argc, char **argv)
{
	::testing::InitGoogleTest(&argc, argv);
	prepend_to_path(self_folder());
	return RUN_ALL_TESTS();
}
