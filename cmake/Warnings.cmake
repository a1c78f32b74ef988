# Warnings on everywhere; the sanitizer builds add ASan and UBSan, or
# ThreadSanitizer (which cannot be combined with them).
function(deckscour_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(DECKSCOUR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(DECKSCOUR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(DECKSCOUR_TSAN)
  if(DECKSCOUR_SANITIZE)
    message(FATAL_ERROR "DECKSCOUR_TSAN and DECKSCOUR_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
