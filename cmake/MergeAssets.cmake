# Builds the one assets directory the game reads: the repository's built-in assets
# (assets/) and the story packed with the game (the assets/ output of qel-pack build).
# Usage: cmake -DBUILTIN=dir -DSTORY=dir -DOUT=dir -P MergeAssets.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(COPY ${BUILTIN}/ DESTINATION ${OUT})
if(EXISTS ${STORY})
  file(COPY ${STORY}/ DESTINATION ${OUT})
endif()
