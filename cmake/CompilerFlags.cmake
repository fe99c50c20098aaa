# Compiler settings shared by every target.
#
# Numeric code must round every product and sum to single precision: no
# contraction into fused multiply-adds, no fast-math, and on 32-bit x86 SSE
# arithmetic instead of x87 extended precision.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$" OR CMAKE_SIZEOF_VOID_P EQUAL 4)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "86")
      add_compile_options(-msse2 -mfpmath=sse)
    endif()
  endif()
endif()

# Flags for the engine core only: no exceptions or RTTI across the interface.
set(NOKARI_CORE_FLAGS -fno-exceptions -fno-rtti -fvisibility=hidden -fvisibility-inlines-hidden)

option(NOKARI_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(NOKARI_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
