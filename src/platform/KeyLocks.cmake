# Key-lock state (KeyLocks.h): read from the X server through XKB, which is part of libX11.
# Without libX11 the reader builds as one that always says the locks are off.
target_sources(quindrelo_platform PRIVATE KeyLocks.cpp KeyLocks.h)
find_package(X11 QUIET)
if(X11_FOUND AND X11_Xkb_INCLUDE_PATH)
  target_link_libraries(quindrelo_platform PRIVATE X11::X11)
  target_compile_definitions(quindrelo_platform PRIVATE QUINDRELO_HAVE_XKB)
else()
  message(STATUS "libX11 with XKB not found: the status bar will show Num Lock and Caps Lock as off")
endif()
