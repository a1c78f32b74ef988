# Warnings on everywhere; the sanitizer build adds ASan and UBSan.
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
