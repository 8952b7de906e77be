// The page is built without web/ (PDV_BUILD_WEB=OFF): nothing to mount.
