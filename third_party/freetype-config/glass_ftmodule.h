/* The FreeType modules of the Windows build: TrueType fonts (the driver and
   the SFNT tables) and the monochrome renderer. */
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )
