# Run by cpack before it packages (CPACK_PRE_BUILD_SCRIPTS) in a test build: such a build lets the
# environment set the update key, so it is never shipped.
message(FATAL_ERROR "This is a test build (QUINDRELO_TEST_BUILD=ON): it is not packaged. "
                    "Configure with -DQUINDRELO_TEST_BUILD=OFF to make the package.")
